// Splits the filter's command stream into commands as a printer reads it:
// head commands by the count in their head, Ulvana frames by their 20-byte
// header, the rewritable-card text commands by their fixed forms and the
// two rewritable bitmaps by the model's bitmap size.
#ifndef TARVO_TESTS_SUPPORT_STREAMDECODER_H
#define TARVO_TESTS_SUPPORT_STREAMDECODER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Job/JobInfo.h"

namespace sim {

enum class Kind {
    Head,       // command with the 8-byte command head (lead ESC or FS)
    Panel,      // 32-byte panel head (ESC D) and the panel bytes it counts
    Frame,      // Ulvana frame: 20-byte header and payload
    PanelFrame, // Ulvana panel frame: header, 24 head bytes, panel bytes
    Text,       // rewritable-card text command (ESC ... CR)
    Bitmap,     // rewritable-card bitmap: ESC D b ; k|o ; 2 ; bytes CR
    Unknown,    // bytes that begin no command
};

const char* KindName(Kind kind);

// One command as the printer received it, with its decoded fields.
struct Command {
    size_t index = 0;  // position in the list of commands
    size_t offset = 0; // first byte in the stream
    Kind kind = Kind::Unknown;
    // feed, setYMC, setK, setO, panel, reverse, eject, transfer, cardType,
    // status, rwEnter, rwLeave, init (frames), rwCardType, rwInput,
    // rwOutput, rwPrintTemp, rwContrast, rwSpeed, rwEraseTemp,
    // rwSerialStart, rwSurface, rwCardOut, rwImage, rwErase; "head" and
    // "frame" for unknown letters and codes; "unknown" for stray bytes.
    std::string name;
    std::vector<uint8_t> bytes; // the command without its panel or bitmap bytes
    std::vector<uint8_t> data;  // panel bytes, or the bitmap of a text bitmap
    bool complete = true;       // false: the stream ended inside it
    bool closed = true;         // text commands and bitmaps: ended by 0D

    // Command head (Head and Panel): bytes 0 to 7.
    uint8_t lead = 0;
    uint8_t letter = 0;
    uint8_t param1 = 0;
    uint8_t param2 = 0;
    uint32_t count = 0;

    // Parameters; -1 where the command carries none.
    int type = -1;  // feed type; card type of cardType
    int mode = -1;  // dpi mode of the print-area commands; reverse, transfer and cardType mode
    int value = -1; // rewritable setting value, input or output letter, byte 8 of rwEnter/rwLeave
    std::string text; // card stock name of rwCardType
    uint16_t x = 0, y = 0, width = 0, height = 0; // print area; width and height of a panel

    // Panel heads of both framings.
    std::string colorCode;
    uint8_t marker = 0; // the 0xFF after the colour code
    uint16_t top = 0;
    int rbnType = -1;
    int printType = -1;
    int sideType = -1; // Vrex panel heads only

    // Ulvana frames.
    std::array<uint8_t, 4> frameCmd{};
    int frameNo = -1; // byte 8, the sequence number
    uint32_t frameSize = 0;
    uint16_t headerSum = 0;
    uint16_t dataSum = 0;
    bool headerSumOk = false;
    bool dataSumOk = false;

    // Bytes the simulated printer wrote back after this command.
    size_t answered = 0;

    bool IsStatusRequest() const { return name == "status"; }
    // Whether a printer answers it: every command but the text commands.
    bool IsAnswered() const;
};

// One line that names the command and its fields.
std::string Describe(const Command& cmd);

// Size of one rewritable bitmap: the model's standard card at one bit per
// dot, 81 x 1016 bytes on the Morlen, 82 x 1016 on the Quessa.
size_t RWBitmapSize(printer_t model);

// Dot (x, y) of a 1-bit bitmap, leftmost dot in the high bit.
bool BitmapDot(const std::vector<uint8_t>& bits, size_t rowBytes, size_t x, size_t y);

class StreamDecoder {
public:
    explicit StreamDecoder(size_t rwBitmapSize);

    // Takes the next bytes of the stream; returns how many commands they
    // completed (the last ones of Commands()).
    size_t Feed(const uint8_t* pData, size_t len);
    // The stream has ended: what is left becomes an incomplete command.
    size_t Finish();

    std::vector<Command>& Commands() { return m_commands; }
    const std::vector<Command>& Commands() const { return m_commands; }

private:
    size_t Parse(bool atEnd);
    // Length of the command at the front, or 0 when more bytes are needed.
    size_t Measure(const uint8_t* p, size_t n, bool atEnd, Command& cmd);
    void Add(Command& cmd, const uint8_t* p, size_t len);

    size_t m_bitmapSize;
    std::vector<uint8_t> m_buf;
    size_t m_pos = 0;    // first unparsed byte in m_buf
    size_t m_offset = 0; // stream offset of m_buf[m_pos]
    std::vector<Command> m_commands;
};

std::vector<Command> DecodeStream(const std::vector<uint8_t>& stream, printer_t model);

} // namespace sim

#endif
