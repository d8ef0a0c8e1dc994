/*
 * Builds the framed commands. Each Make method fills a payload: eight bytes for the short card
 * commands, none for the status request. EncodeFrame prefixes a 20-byte header of magic, the
 * command code from m_stCmd, serial, payload size and two 16-bit byte sums. The print-head command
 * reuses Vrex's head and frames 24 of its bytes, counting the panel in size and data sum, though
 * the caller writes the panel separately. CmdHandler later renumbers each frame and recomputes its
 * header sum.
 */
#include "Command/OrvelVrex.h"

#include <cstring>

// Rows are indexed by CMD_TYPE, so their order must follow the enum values.
const byte OrvelVrex::m_stCmd[OrvelVrex::CMD_MAX][4] = {
    {0x1B, 0x01, 0x00, 0x00}, // CMD_INIT
    {0x1B, 0x02, 0x00, 0x00}, // CMD_SETCARD
    {0x1B, 0x05, 0x00, 0x00}, // CMD_PRNIMG
    {0x1B, 0x07, 0x00, 0x00}, // CMD_REVERSAL
    {0x1B, 0x06, 0x00, 0x00}, // CMD_TRANSFER
    {0x1B, 0x08, 0x00, 0x00}, // CMD_EJECTCARD
    {0x1C, 0x01, 0x02, 0x00}, // CMD_GETSTATUS
    {0x1B, 0x0A, 0x00, 0x00}, // CMD_CARDTYPE
};

namespace {

const byte FRAME_MAGIC[4] = {0xFE, 0xDC, 0xBA, 0x98};
const byte DEFAULT_SERIAL[4] = {0x00, 0x00, 0x01, 0x00};
const size_t SHORT_PAYLOAD = 8;
const size_t PANEL_HEAD_BYTES = 24;

void PutLe16(byte* p, uint16_t value)
{
    p[0] = static_cast<byte>(value & 0xFF);
    p[1] = static_cast<byte>(value >> 8);
}

void PutLe32(byte* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<byte>(value >> (8 * i));
    }
}

} // namespace

// Adds the bytes to start and keeps the low 16 bits: 0xFF and 0x02 from 0 give 0x0101. Null data
// gives back start.
uint16_t OrvelVrex::Normal_Checksum(const byte* pData, size_t len, uint16_t start)
{
    uint32_t sum = start;
    if (pData != nullptr) {
        for (size_t i = 0; i < len; ++i) {
            sum += pData[i];
        }
    }
    return static_cast<uint16_t>(sum & 0xFFFF);
}

// Bitwise CRC with the CCITT polynomial 0x1021, most significant bit first, skipping every byte
// equal to 0x20; null data gives back start.
uint16_t OrvelVrex::CRC16_Checksum(const byte* pData, size_t len, uint16_t start)
{
    uint16_t crc = start;
    if (pData == nullptr) {
        return crc;
    }
    for (size_t i = 0; i < len; ++i) {
        if (pData[i] == 0x20) {
            continue;
        }
        uint16_t data = static_cast<uint16_t>(pData[i] << 8);
        for (int bit = 0; bit < 8; ++bit) {
            if ((crc ^ data) & 0x8000) {
                crc = static_cast<uint16_t>((crc << 1) ^ 0x1021);
            } else {
                crc = static_cast<uint16_t>(crc << 1);
            }
            data = static_cast<uint16_t>(data << 1);
        }
    }
    return crc;
}

Cmd OrvelVrex::EncodeFrame(const byte* pHead, size_t headSize, const byte* pTail, size_t tailSize,
                           int cmdType, size_t copyLen, const char* pszSerial)
{
    // An unknown command type gives an empty Cmd, which the handler treats as a failed build.
    if (cmdType < CMD_INIT || cmdType >= CMD_MAX) {
        return Cmd(0);
    }
    // The frame holds the header and copyLen bytes; a length the buffer
    // cannot take gives no frame.
    if (copyLen > static_cast<size_t>(INT32_MAX - HEADER_LEN)) {
        return Cmd(0);
    }

    HEADER_INFO header;
    memcpy(header.pszMagic, FRAME_MAGIC, sizeof(header.pszMagic));
    memcpy(header.pszCmd, m_stCmd[cmdType], sizeof(header.pszCmd));
    memcpy(header.pszSnNo, DEFAULT_SERIAL, sizeof(header.pszSnNo));
    if (pszSerial != nullptr) {
        // Serial text replaces at most the first four bytes and keeps the default's rest: "AB"
        // gives 'A', 'B', 0x01, 0x00.
        memcpy(header.pszSnNo, pszSerial, strnlen(pszSerial, sizeof(header.pszSnNo)));
    }
    // For the panel head this is 24 plus the panel bytes; CmdHandler keeps that sum within 32
    // bits.
    PutLe32(header.pszDataSize, static_cast<uint32_t>(headSize + tailSize));
    const byte* raw = reinterpret_cast<const byte*>(&header);
    // Taken after the size is set; it covers bytes 0 to 15 and leaves out the two sum fields.
    PutLe16(header.pszHeaderCheckSum, Normal_Checksum(raw, 16, 0));
    uint16_t dataSum = Normal_Checksum(pHead, headSize, 0);
    // The head's sum is passed in as start, so the result is one sum over head and tail.
    dataSum = Normal_Checksum(pTail, tailSize, dataSum);
    PutLe16(header.pszDataCheckSum, dataSum);

    // The frame length is the header plus copyLen, not the payload size.
    Cmd cmd(static_cast<int32_t>(HEADER_LEN + copyLen));
    if (cmd.IsEmpty()) {
        return cmd;
    }
    memcpy(cmd.Data(), &header, HEADER_LEN);
    // Only bytes the payload has are copied; the rest of the frame stays zero.
    const size_t copied = pHead == nullptr ? 0 : copyLen < headSize ? copyLen : headSize;
    if (copied > 0) {
        memcpy(cmd.Data() + HEADER_LEN, pHead, copied);
    }
    return cmd;
}

Cmd OrvelVrex::EncodeCMD(const byte* pData, size_t dataSize, int cmdType, size_t copyLen,
                         const char* pszSerial)
{
    return EncodeFrame(pData, dataSize, nullptr, 0, cmdType, copyLen, pszSerial);
}

Cmd OrvelVrex::MakeGetStatus()
{
    // No payload: the frame is the header alone, with size 0 and a data sum of 0.
    return EncodeCMD(nullptr, 0, CMD_GETSTATUS, 0, nullptr);
}

Cmd OrvelVrex::MakeFeedCard(send_card_type_e /*type*/)
{
    // The card type is not used; the payload is eight zero bytes.
    const byte payload[SHORT_PAYLOAD] = {0};
    return EncodeCMD(payload, sizeof(payload), CMD_SETCARD, sizeof(payload), nullptr);
}

Cmd OrvelVrex::MakeSendYMCHead(const char* colorCode, uint16_t width, uint16_t height,
                               const byte* colorData, size_t sizeofData, uint16_t top,
                               rbn_type_e rbnType, print_type_e printType,
                               print_side_type_e sideType)
{
    Cmd head = Vrex::MakeSendYMCHead(colorCode, width, height, colorData, sizeofData, top,
                                     rbnType, printType, sideType);
    // An empty base head gives an empty frame, so the handler sends nothing.
    if (head.IsEmpty()) {
        return Cmd(0);
    }
    // The payload is the head's fields from byte 8 on, then the panel bytes,
    // which the command handler writes after the frame.
    return EncodeFrame(head.Data() + 8, PANEL_HEAD_BYTES, colorData, sizeofData, CMD_PRNIMG,
                       PANEL_HEAD_BYTES, nullptr);
}

Cmd OrvelVrex::MakeReverseCard(byte /*mode*/)
{
    const byte payload[SHORT_PAYLOAD] = {0};
    return EncodeCMD(payload, sizeof(payload), CMD_REVERSAL, sizeof(payload), nullptr);
}

Cmd OrvelVrex::MakeOutCard()
{
    const byte payload[SHORT_PAYLOAD] = {0};
    return EncodeCMD(payload, sizeof(payload), CMD_EJECTCARD, sizeof(payload), nullptr);
}

Cmd OrvelVrex::MakeTransfer(byte mode)
{
    byte payload[SHORT_PAYLOAD] = {0};
    // The transfer mode is the only non-zero payload byte.
    payload[0] = mode;
    return EncodeCMD(payload, sizeof(payload), CMD_TRANSFER, sizeof(payload), nullptr);
}

Cmd OrvelVrex::MakeCardType(card_type_e type, byte mode)
{
    // The card type and mode go into bytes 2 and 5, between fixed bytes.
    const byte payload[SHORT_PAYLOAD] = {0x54, 0x48, static_cast<byte>(type), 0x4D, 0x44, mode, 0x00, 0x00};
    return EncodeCMD(payload, sizeof(payload), CMD_CARDTYPE, sizeof(payload), nullptr);
}
