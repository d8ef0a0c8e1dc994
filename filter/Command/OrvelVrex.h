// Encoder of the framed command language of the Ulvana: a 20-byte frame
// header and a payload. The print-area commands and the text commands are
// those of Vrex.
#ifndef TARVO_COMMAND_ORVELVREX_H
#define TARVO_COMMAND_ORVELVREX_H

#include <cstddef>
#include <cstdint>

#include "Command/vrex.h"

// Frame header as it goes on the wire.
typedef struct _Header_Info {
    byte pszMagic[4];
    byte pszCmd[4];
    byte pszSnNo[4];
    byte pszDataSize[4];
    byte pszHeaderCheckSum[2];
    byte pszDataCheckSum[2];
} HEADER_INFO;

static_assert(sizeof(HEADER_INFO) == 20, "the frame header is 20 bytes on the wire");

class OrvelVrex : public Vrex {
public:
    enum CMD_TYPE {
        CMD_INIT = 0,
        CMD_SETCARD = 1,
        CMD_PRNIMG = 2,
        CMD_REVERSAL = 3,
        CMD_TRANSFER = 4,
        CMD_EJECTCARD = 5,
        CMD_GETSTATUS = 6,
        CMD_CARDTYPE = 7,
        CMD_MAX = 8,
    };

    static const int HEADER_LEN = 20;

    OrvelVrex() {}
    ~OrvelVrex() override {}

    Cmd MakeGetStatus() override;
    Cmd MakeFeedCard(send_card_type_e type) override;
    Cmd MakeSendYMCHead(const char* colorCode, uint16_t width, uint16_t height,
                        const byte* colorData, size_t sizeofData, uint16_t top,
                        rbn_type_e rbnType, print_type_e printType,
                        print_side_type_e sideType) override;
    Cmd MakeReverseCard(byte mode) override;
    Cmd MakeOutCard() override;
    Cmd MakeTransfer(byte mode) override;
    Cmd MakeCardType(card_type_e type, byte mode) override;

    // One frame: header over the payload, then copyLen bytes, the payload's
    // first ones (zeros where it has none). Payload and serial text may be
    // absent.
    Cmd EncodeCMD(const byte* pData, size_t dataSize, int cmdType, size_t copyLen,
                  const char* pszSerial);

    static uint16_t Normal_Checksum(const byte* pData, size_t len, uint16_t start);
    static uint16_t CRC16_Checksum(const byte* pData, size_t len, uint16_t start);

private:
    static const byte m_stCmd[CMD_MAX][4];

    // EncodeCMD for a payload whose tail (the panel bytes) lies apart from
    // its head: both count in the size and the data sum, only the head is
    // copied into the frame.
    Cmd EncodeFrame(const byte* pHead, size_t headSize, const byte* pTail, size_t tailSize,
                    int cmdType, size_t copyLen, const char* pszSerial);
};

#endif
