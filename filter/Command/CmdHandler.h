// The job's printer link: builds each command with the model's encoder,
// writes it to standard output and reads the printer's answers from the
// CUPS back channel.
#ifndef TARVO_COMMAND_CMDHANDLER_H
#define TARVO_COMMAND_CMDHANDLER_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Command/Cmd.h"
#include "Command/vrex.h"
#include "Job/JobEnums.h"
#include "common.h"

class CmdHandler {
public:
    explicit CmdHandler(printer_t printerType);
    ~CmdHandler();
    CmdHandler(const CmdHandler&) = delete;
    CmdHandler& operator=(const CmdHandler&) = delete;

    // Sends what standard output holds; false, logged as a failed send, when
    // the bytes did not all go out.
    bool flushOutput();

    // Reads one answer into pBuf; len goes in as the room and comes back as
    // the number of bytes read.
    bool recvData(byte* pBuf, int& len);

    // Each writes one command and, when read is true, reads one answer.
    bool wrFeedCard(bool read, send_card_type_e type);
    bool wrSetYMC(uint16_t x, uint16_t y, uint16_t width, uint16_t height, dpi_mode_e mode, bool read);
    bool wrSetK(uint16_t x, uint16_t y, uint16_t width, uint16_t height, dpi_mode_e mode, bool read);
    bool wrSetO(uint16_t x, uint16_t y, uint16_t width, uint16_t height, dpi_mode_e mode, bool read);
    bool wrColor(const char* colorCode, uint16_t width, uint16_t height, uint16_t top,
                 rbn_type_e rbnType, const byte* colorData, size_t sizeofData, bool read,
                 print_type_e printType, print_side_type_e sideType);
    bool wrReverseCard(bool read, byte mode);
    bool wrOutCard(bool read);
    bool wrTransfer(bool read, byte mode);
    bool wrCardType(card_type_e type, byte mode, bool read);

    // Writes the status request and reads the whole answer: len bytes
    // within one time-out, else false with len set to what came.
    bool GetStatus(byte* pStatus, int& len);

    // Rewritable-card commands; none reads an answer but wrRWEnter/wrRWLeave.
    bool wRWCardType(rw_card_type_e type);
    bool wRWCardInput(rw_card_input_e input);
    bool wRWCardOutput(rw_card_output_e output);
    bool wRWPrintTemperature(byte value);
    bool wRWContrast(byte value);
    bool wRWPrintSpeed(byte value);
    bool wRWErasingTemperature(byte value);
    bool wRWSerialStart();
    bool wRWSetCardSurface();
    bool wRWCardOut();
    bool wRWImageData(const byte* pBitmap, int32_t size);
    bool wRWEraseImageData(const byte* pBitmap, int32_t size);
    bool wRWEnter();
    bool wRWLeave();
    bool wrRWEnter(bool read);
    bool wrRWLeave(bool read);

private:
    bool sendData(const byte* pData, size_t count);
    // Writes a whole command; on a framed model a frame gets its number first.
    bool sendCommand(Cmd& cmd);
    bool readAnswer(bool written, bool read);
    bool recvPiece(byte* pBuf, int& len, double deadline);
    bool sendTextCommand(const Cmd& cmd);
    bool sendTextBitmap(const byte* head, const byte* pBitmap, int32_t size);

    bool wFeedCard(send_card_type_e type);
    bool wSetYMC(uint16_t x, uint16_t y, uint16_t width, uint16_t height, dpi_mode_e mode);
    bool wSetK(uint16_t x, uint16_t y, uint16_t width, uint16_t height, dpi_mode_e mode);
    bool wSetO(uint16_t x, uint16_t y, uint16_t width, uint16_t height, dpi_mode_e mode);
    bool wColor(const char* colorCode, uint16_t width, uint16_t height, uint16_t top,
                rbn_type_e rbnType, const byte* colorData, size_t sizeofData,
                print_type_e printType, print_side_type_e sideType);
    bool wReverseCard(byte mode);
    bool wOutCard();
    bool wTransfer(byte mode);
    bool wCardType(card_type_e type, byte mode);

    std::unique_ptr<Vrex> m_pVrex;
    printer_t m_printerType;
    int32_t m_recvDataLen;
    // The model's commands are frames, numbered as they are written.
    bool m_isFramed;
};

#endif
