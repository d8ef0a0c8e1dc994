/*
 * Carries commands from the model's encoder to the printer. The constructor picks OrvelVrex for
 * framed models and Vrex otherwise. Each w method builds a Cmd, and sendCommand writes it to
 * standard output in pieces. Each wr method then, when asked, flushes and reads one answer of the
 * model's answer length from the CUPS back channel. On a framed model, sendCommand stamps every
 * frame with a process-wide sequence number and recomputes its header sum before writing; the
 * rewritable-card commands go through sendData unnumbered. Reads wait against one monotonic
 * deadline, so signals do not stretch the total wait.
 */
#include "Command/CmdHandler.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/select.h>

#include <cups/cups.h>
#include <cups/sidechannel.h>

#include "Command/OrvelVrex.h"
#include "Job/ModelTable.h"
#include "Log/log4z.h"

namespace {

// Sequence number of the frames written on a framed model; lives as long as
// the process.
byte cmdNO = 0;

// Largest slice handed to one fwrite call.
const size_t PIECE_SIZE = 4096;
// Seconds allowed for one whole answer, and the cap on each cupsBackChannelRead wait.
const double RECV_TIMEOUT = 15.0;
// Room for the answers readAnswer reads and drops.
const int ANSWER_BUF_SIZE = 64;
// Bytes of the panel head counted with the panel in the 32-bit size, so the panel may be at most
// MAX_COUNT minus this.
const size_t PANEL_HEAD_REST = 24;
const uint32_t MAX_COUNT = 0xFFFFFFFFu;

// sendCommand numbers only commands that begin with these four bytes.
const byte FRAME_MAGIC[4] = {0xFE, 0xDC, 0xBA, 0x98};
const byte RW_SERIAL_START[4] = {0x1B, 0x53, 0x73, 0x0D};
const byte RW_CARD_SURFACE[4] = {0x1B, 0x53, 0x72, 0x0D};
const byte RW_CARD_OUT[4] = {0x1B, 0x53, 0x65, 0x0D};
// Both bitmap heads are 8 bytes, which lets sendTextBitmap send sizeof(RW_IMAGE_HEAD) bytes of
// either.
const byte RW_IMAGE_HEAD[8] = {0x1B, 0x44, 0x62, 0x3B, 0x6B, 0x3B, 0x32, 0x3B};
const byte RW_ERASE_HEAD[8] = {0x1B, 0x44, 0x62, 0x3B, 0x6F, 0x3B, 0x32, 0x3B};
const byte RW_ENTER[16] = {0x1C, 0x77, 0x81, 0x00, 0x08, 0x00, 0x00, 0x00,
                           0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
const byte RW_LEAVE[16] = {0x1C, 0x77, 0x81, 0x00, 0x08, 0x00, 0x00, 0x00,
                           0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// Closes each text bitmap command.
const byte CR = 0x0D;

// Monotonic seconds, so deadlines do not move when the wall clock is set.
double Now()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Waits until the back channel has data or the deadline passes. A signal
// does not end the wait: it goes on for the time left. Returns the number
// of ready descriptors, 0 on time-out, -1 on failure.
int WaitBackChannel(double deadline)
{
    for (;;) {
        // Recomputed on every pass, so a retry after EINTR waits only for what remains.
        const double left = deadline - Now();
        if (left <= 0.0) {
            return 0;
        }
        fd_set input;
        FD_ZERO(&input);
        FD_SET(CUPS_BC_FD, &input);
        struct timeval tv;
        // Splits the time left into whole seconds and microseconds: 2.25 gives 2 s and 250000 us.
        tv.tv_sec = static_cast<time_t>(left);
        tv.tv_usec = static_cast<suseconds_t>((left - static_cast<double>(tv.tv_sec)) * 1e6);
        const int ready = select(CUPS_BC_FD + 1, &input, nullptr, nullptr, &tv);
        if (ready >= 0) {
            return ready;
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

} // namespace

// The model table decides the encoder, the answer length and whether commands are framed.
CmdHandler::CmdHandler(printer_t printerType)
    : m_pVrex(ModelOf(printerType).framed ? new OrvelVrex() : new Vrex()),
      m_printerType(printerType),
      m_recvDataLen(ModelOf(printerType).answerLen),
      m_isFramed(ModelOf(printerType).framed)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "CmdHandler, %p", static_cast<void*>(m_pVrex.get()));
}

CmdHandler::~CmdHandler()
{
}

// Zero bytes succeed without touching pData. Larger counts go out in 4096-byte slices: 10000 bytes
// go as 4096, 4096 and 1808.
bool CmdHandler::sendData(const byte* pData, size_t count)
{
    if (count == 0) {
        return true;
    }
    if (count > MAX_COUNT) {
        FILTER_LOG(LOG_LEVEL_DEBUG, "Send data failed, count too large: %zu", count);
        return false;
    }
    if (pData == nullptr) {
        return false;
    }
    size_t offset = 0;
    while (offset < count) {
        const size_t piece = count - offset < PIECE_SIZE ? count - offset : PIECE_SIZE;
        const size_t written = fwrite(pData + offset, 1, piece, stdout);
        // A stream in error has lost bytes: the backend has gone.
        if (written < piece || ferror(stdout)) {
            FILTER_LOG(LOG_LEVEL_DEBUG, "Send data failed, write: %zu, written: %zu)", piece, written);
            return false;
        }
        offset += piece;
    }
    return true;
}

// An empty Cmd is how a maker reports failure, so nothing is written and false comes back.
bool CmdHandler::sendCommand(Cmd& cmd)
{
    if (cmd.IsEmpty()) {
        return false;
    }
    // Frames carry their sequence number and a header sum over it.
    if (m_isFramed && cmd.GetLen() >= OrvelVrex::HEADER_LEN &&
        memcmp(cmd.Data(), FRAME_MAGIC, sizeof(FRAME_MAGIC)) == 0) {
        // The header sum at bytes 16 and 17 covers bytes 0 to 15, byte 8 included, so the number
        // is set first; it goes over the first serial byte the encoder put there, and cmdNO wraps
        // from 255 to 0.
        cmd[8] = cmdNO;
        cmdNO = static_cast<byte>(cmdNO + 1);
        const uint16_t sum = OrvelVrex::Normal_Checksum(cmd.Data(), 16, 0);
        cmd[16] = static_cast<byte>(sum & 0xFF);
        cmd[17] = static_cast<byte>(sum >> 8);
    }
    return sendData(cmd.Data(), static_cast<size_t>(cmd.GetLen()));
}

bool CmdHandler::flushOutput()
{
    // ferror also catches an earlier write error that the flush alone would not report.
    if (fflush(stdout) != 0 || ferror(stdout)) {
        FILTER_LOG(LOG_LEVEL_DEBUG, "Send data failed, flush of standard output failed");
        return false;
    }
    return true;
}

// Waits for the back channel, then reads up to len bytes, retrying after EINTR until the deadline.
// On failure len is left unchanged.
bool CmdHandler::recvPiece(byte* pBuf, int& len, double deadline)
{
    const int ready = WaitBackChannel(deadline);
    if (ready == 0) {
        FILTER_LOG(LOG_LEVEL_DEBUG, "Select time out!");
        return false;
    }
    if (ready < 0) {
        FILTER_LOG(LOG_LEVEL_DEBUG, "Fail to select!");
        return false;
    }
    FILTER_LOG(LOG_LEVEL_DEBUG, "data is available, code is %d!", ready);
    ssize_t got = -1;
    // With len 0 or less nothing is read and got stays -1, so the call fails.
    if (len > 0) {
        do {
            double left = deadline - Now();
            if (left < 0.0) {
                left = 0.0;
            }
            // Each read waits at most the smaller of the time left and RECV_TIMEOUT.
            got = cupsBackChannelRead(reinterpret_cast<char*>(pBuf), static_cast<size_t>(len),
                                      left < RECV_TIMEOUT ? left : RECV_TIMEOUT);
        } while (got < 0 && errno == EINTR && Now() < deadline);
    }
    // A read of zero bytes fails just like an error.
    if (got > 0) {
        len = static_cast<int>(got);
        return true;
    }
    FILTER_LOG(LOG_LEVEL_DEBUG, "Receive data failed (cupsBackChannelRead failed)");
    return false;
}

bool CmdHandler::recvData(byte* pBuf, int& len)
{
    if (pBuf == nullptr) {
        return false;
    }
    // The command whose answer is awaited may still sit in the stdout buffer; without this flush
    // the printer never gets it and the wait times out.
    if (!flushOutput()) {
        return false;
    }
    return recvPiece(pBuf, len, Now() + RECV_TIMEOUT);
}

// A failed write is returned as it is and nothing is read. With read false, the write result is
// the answer. Otherwise the answer bytes are dropped; only whether something arrived counts.
bool CmdHandler::readAnswer(bool written, bool read)
{
    if (!written || !read) {
        return written;
    }
    byte answer[ANSWER_BUF_SIZE] = {0};
    int len = m_recvDataLen;
    return recvData(answer, len);
}

bool CmdHandler::wFeedCard(send_card_type_e type)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Send feed card command, card type:%d, %p", static_cast<int>(type),
               static_cast<void*>(m_pVrex.get()));
    // A maker that fails gives an empty Cmd, which sendCommand turns into false.
    Cmd cmd = m_pVrex->MakeFeedCard(type);
    FILTER_LOG(LOG_LEVEL_DEBUG, "Send feed card command, len:%d", cmd.GetLen());
    return sendCommand(cmd);
}

bool CmdHandler::wSetYMC(uint16_t x, uint16_t y, uint16_t width, uint16_t height, dpi_mode_e mode)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Send set ymc command, x:%d, y:%d, width:%d, height:%d, mode:%d", x, y,
               width, height, static_cast<int>(mode));
    Cmd cmd = m_pVrex->MakeSetYMC(x, y, width, height, mode);
    return sendCommand(cmd);
}

bool CmdHandler::wSetK(uint16_t x, uint16_t y, uint16_t width, uint16_t height, dpi_mode_e mode)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Send set k command, x:%d, y:%d, width:%d, height:%d, mode:%d", x, y,
               width, height, static_cast<int>(mode));
    Cmd cmd = m_pVrex->MakeSetK(x, y, width, height, mode);
    return sendCommand(cmd);
}

bool CmdHandler::wSetO(uint16_t x, uint16_t y, uint16_t width, uint16_t height, dpi_mode_e mode)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Send set O command, x:%d, y:%d, width:%d, height:%d, mode:%d", x, y,
               width, height, static_cast<int>(mode));
    Cmd cmd = m_pVrex->MakeSetO(x, y, width, height, mode);
    return sendCommand(cmd);
}

bool CmdHandler::wColor(const char* colorCode, uint16_t width, uint16_t height, uint16_t top,
                        rbn_type_e rbnType, const byte* colorData, size_t sizeofData,
                        print_type_e printType, print_side_type_e sideType)
{
    FILTER_LOG(LOG_LEVEL_DEBUG,
               "Send %s color command, width:%d, height:%d, top:%d, rbnType:%d,             "
               "colorData:%p, sizeofData:%zu, printType:%d, sideType:%d",
               colorCode != nullptr ? colorCode : "", width, height, top, static_cast<int>(rbnType),
               static_cast<const void*>(colorData), sizeofData, static_cast<int>(printType),
               static_cast<int>(sideType));
    // Both pointers are checked before the head is built, so a failed call writes nothing.
    if (colorCode == nullptr || colorData == nullptr) {
        return false;
    }
    // The head counts its own rest and the panel in 32 bits; a panel that
    // does not fit must not leave a head behind.
    if (sizeofData > MAX_COUNT - PANEL_HEAD_REST) {
        FILTER_LOG(LOG_LEVEL_DEBUG, "Send data failed, count too large: %zu", sizeofData);
        return false;
    }
    // The head's size and data sum count the panel too, so the panel bytes must follow it at once.
    Cmd head = m_pVrex->MakeSendYMCHead(colorCode, width, height, colorData, sizeofData, top,
                                        rbnType, printType, sideType);
    if (!sendCommand(head)) {
        return false;
    }
    // The panel bytes go out as they are, whatever they begin with.
    return sendData(colorData, sizeofData);
}

bool CmdHandler::wReverseCard(byte mode)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Send reverse card command");
    Cmd cmd = m_pVrex->MakeReverseCard(mode);
    return sendCommand(cmd);
}

bool CmdHandler::wOutCard()
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Send out card command");
    Cmd cmd = m_pVrex->MakeOutCard();
    return sendCommand(cmd);
}

bool CmdHandler::wTransfer(byte mode)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Send transfer card command");
    Cmd cmd = m_pVrex->MakeTransfer(mode);
    return sendCommand(cmd);
}

bool CmdHandler::wCardType(card_type_e type, byte mode)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Send card type command, type:%d, mode:%d", static_cast<int>(type), mode);
    Cmd cmd = m_pVrex->MakeCardType(type, mode);
    return sendCommand(cmd);
}

bool CmdHandler::wrFeedCard(bool read, send_card_type_e type)
{
    // Each wr method chains its w method into readAnswer, so a failed write never waits for an
    // answer.
    return readAnswer(wFeedCard(type), read);
}

bool CmdHandler::wrSetYMC(uint16_t x, uint16_t y, uint16_t width, uint16_t height, dpi_mode_e mode, bool read)
{
    return readAnswer(wSetYMC(x, y, width, height, mode), read);
}

bool CmdHandler::wrSetK(uint16_t x, uint16_t y, uint16_t width, uint16_t height, dpi_mode_e mode, bool read)
{
    return readAnswer(wSetK(x, y, width, height, mode), read);
}

bool CmdHandler::wrSetO(uint16_t x, uint16_t y, uint16_t width, uint16_t height, dpi_mode_e mode, bool read)
{
    return readAnswer(wSetO(x, y, width, height, mode), read);
}

bool CmdHandler::wrColor(const char* colorCode, uint16_t width, uint16_t height, uint16_t top,
                         rbn_type_e rbnType, const byte* colorData, size_t sizeofData, bool read,
                         print_type_e printType, print_side_type_e sideType)
{
    return readAnswer(wColor(colorCode, width, height, top, rbnType, colorData, sizeofData, printType, sideType),
                      read);
}

bool CmdHandler::wrReverseCard(bool read, byte mode)
{
    return readAnswer(wReverseCard(mode), read);
}

bool CmdHandler::wrOutCard(bool read)
{
    return readAnswer(wOutCard(), read);
}

bool CmdHandler::wrTransfer(bool read, byte mode)
{
    return readAnswer(wTransfer(mode), read);
}

bool CmdHandler::wrCardType(card_type_e type, byte mode, bool read)
{
    return readAnswer(wCardType(type, mode), read);
}

bool CmdHandler::GetStatus(byte* pStatus, int& len)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Get status");
    // want keeps the requested count, because len is overwritten with what actually arrived.
    const int want = len;
    if (pStatus == nullptr || want <= 0) {
        return false;
    }
    Cmd cmd = m_pVrex->MakeGetStatus();
    if (!sendCommand(cmd) || !flushOutput()) {
        return false;
    }
    // An answer may come in pieces: gather it within one time-out in all.
    const double deadline = Now() + RECV_TIMEOUT;
    int got = 0;
    while (got < want) {
        // Each piece asks only for what is still missing, so the loop never reads past want.
        int piece = want - got;
        if (!recvPiece(pStatus + got, piece, deadline)) {
            len = got;
            return false;
        }
        got += piece;
    }
    len = got;
    return true;
}

// Unlike sendCommand there is no framing check, so these commands are never numbered, even on a
// framed model.
bool CmdHandler::sendTextCommand(const Cmd& cmd)
{
    if (cmd.IsEmpty()) {
        return false;
    }
    return sendData(cmd.Data(), static_cast<size_t>(cmd.GetLen()));
}

bool CmdHandler::wRWCardType(rw_card_type_e type)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Send RW card type command");
    return sendTextCommand(m_pVrex->MakeRWCardType(type));
}

bool CmdHandler::wRWCardInput(rw_card_input_e input)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Send RW card input command");
    return sendTextCommand(m_pVrex->MakeRWCardInput(input));
}

bool CmdHandler::wRWCardOutput(rw_card_output_e output)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Send RW card output command");
    return sendTextCommand(m_pVrex->MakeRWCardOutput(output));
}

bool CmdHandler::wRWPrintTemperature(byte value)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Send RW print temperature command");
    return sendTextCommand(m_pVrex->MakePrintTemperature(value));
}

bool CmdHandler::wRWContrast(byte value)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Send RW Contrast command");
    return sendTextCommand(m_pVrex->MakeContrast(value));
}

bool CmdHandler::wRWPrintSpeed(byte value)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Send RW print speed command");
    return sendTextCommand(m_pVrex->MakePrintSpeed(value));
}

bool CmdHandler::wRWErasingTemperature(byte value)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Send RW erasing temperature command");
    return sendTextCommand(m_pVrex->MakeErasingTemperature(value));
}

bool CmdHandler::wRWSerialStart()
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Send RW serial start command");
    return sendData(RW_SERIAL_START, sizeof(RW_SERIAL_START));
}

bool CmdHandler::wRWSetCardSurface()
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Send RW set card surface command");
    return sendData(RW_CARD_SURFACE, sizeof(RW_CARD_SURFACE));
}

bool CmdHandler::wRWCardOut()
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Send RW card out command");
    return sendData(RW_CARD_OUT, sizeof(RW_CARD_OUT));
}

// Sends head, bitmap and CR. A size of 0 or less sends just the head and CR.
bool CmdHandler::sendTextBitmap(const byte* head, const byte* pBitmap, int32_t size)
{
    // A missing bitmap would leave a head without its bytes: send nothing.
    if (pBitmap == nullptr && size > 0) {
        return false;
    }
    // Both heads are the length of RW_IMAGE_HEAD.
    if (!sendData(head, sizeof(RW_IMAGE_HEAD))) {
        return false;
    }
    if (size > 0 && !sendData(pBitmap, static_cast<size_t>(size))) {
        return false;
    }
    return sendData(&CR, 1);
}

bool CmdHandler::wRWImageData(const byte* pBitmap, int32_t size)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Send RW image data command");
    return sendTextBitmap(RW_IMAGE_HEAD, pBitmap, size);
}

bool CmdHandler::wRWEraseImageData(const byte* pBitmap, int32_t size)
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Send RW erase image data command");
    return sendTextBitmap(RW_ERASE_HEAD, pBitmap, size);
}

bool CmdHandler::wRWEnter()
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Send RW enter command");
    // The fixed bytes go through sendData, so they are never numbered.
    return sendData(RW_ENTER, sizeof(RW_ENTER));
}

bool CmdHandler::wRWLeave()
{
    FILTER_LOG(LOG_LEVEL_DEBUG, "Send RW leave command");
    return sendData(RW_LEAVE, sizeof(RW_LEAVE));
}

bool CmdHandler::wrRWEnter(bool read)
{
    // Writes the enter bytes and, when read is true, reads one answer.
    return readAnswer(wRWEnter(), read);
}

bool CmdHandler::wrRWLeave(bool read)
{
    return readAnswer(wRWLeave(), read);
}
