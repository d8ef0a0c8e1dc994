/*
 * Splits a printer command stream into decoded Command records, whether the bytes come all at once
 * or in pieces. StreamDecoder keeps the bytes it is fed in a buffer. Parse asks Measure for the
 * kind and length of the command at the read position, and Add fills in that command's fields
 * through DecodeHead, DecodeFrame or DecodeText. Feed records only commands that have arrived
 * whole. Finish then turns whatever is left into entries marked incomplete or not closed.
 * DecodeStream does this for a whole buffer, and Describe prints one entry as a line.
 */
#include "StreamDecoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Job/ModelTable.h"

namespace sim {

namespace {

// Frame layout: magic at 0, command code at 4..7, frame number at 8, payload size (little-endian)
// at 12, header sum at 16, data sum at 18, payload from 20.
const uint8_t FRAME_MAGIC[4] = {0xFE, 0xDC, 0xBA, 0x98};
// A head is lead, letter, two parameters, then a little-endian count of the bytes that follow it.
const size_t HEAD_LEN = 8;
const size_t PANEL_HEAD_LEN = 32;
const size_t FRAME_HEADER_LEN = 20;
// The 20-byte frame header plus the 24 panel-field bytes.
const size_t PANEL_FRAME_LEN = 44;
const uint8_t CR = 0x0D;

uint16_t Le16(const uint8_t* p)
{
    // For example, bytes 0x34 0x12 give 0x1234.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A plain byte sum cut to 16 bits: 300 bytes of 0xFF sum to 76500 (0x12AD4), which is kept as
// 0x2AD4.
uint16_t Sum16(const uint8_t* p, size_t len)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < len; ++i) {
        sum += p[i];
    }
    return static_cast<uint16_t>(sum & 0xFFFF);
}

// Fixed forms have a known whole length. Setting forms end after at most three digits and an
// optional CR. Bitmap forms carry a bitmap of the model's size.
enum class Shape { Fixed, Setting, Bitmap };

// The rewritable-card text commands, told apart by their first bytes.
struct TextForm {
    const char* prefix;
    size_t prefixLen;
    const char* name;
    Shape shape;
    size_t len; // whole length of a Fixed form
};

// Measure takes the first form whose prefix matches the bytes present. So a short tail that
// matches several forms is read under the first of them.
const TextForm TEXT_FORMS[] = {
    {"\x1BPrw;", 5, "rwCardType", Shape::Fixed, 16},
    {"\x1BPme;", 5, "rwOutput", Shape::Fixed, 7},
    {"\x1BPmi;", 5, "rwInput", Shape::Fixed, 7},
    {"\x1BPl;k;=;", 8, "rwPrintTemp", Shape::Setting, 0},
    {"\x1BPc;k;=;", 8, "rwContrast", Shape::Setting, 0},
    {"\x1BPs;k;=;", 8, "rwSpeed", Shape::Setting, 0},
    {"\x1BPc;e;=;", 8, "rwEraseTemp", Shape::Setting, 0},
    {"\x1BSs", 3, "rwSerialStart", Shape::Fixed, 4},
    {"\x1BSr", 3, "rwSurface", Shape::Fixed, 4},
    {"\x1BSe", 3, "rwCardOut", Shape::Fixed, 4},
    {"\x1B" "Db;k;2;", 8, "rwImage", Shape::Bitmap, 0},
    {"\x1B" "Db;o;2;", 8, "rwErase", Shape::Bitmap, 0},
};

struct NamedCode {
    uint8_t code[4];
    const char* name;
};

// Command codes of the Ulvana frames.
const NamedCode FRAME_CODES[] = {
    {{0x1B, 0x01, 0x00, 0x00}, "init"},    {{0x1B, 0x02, 0x00, 0x00}, "feed"},
    {{0x1B, 0x05, 0x00, 0x00}, "panel"},   {{0x1B, 0x07, 0x00, 0x00}, "reverse"},
    {{0x1B, 0x06, 0x00, 0x00}, "transfer"}, {{0x1B, 0x08, 0x00, 0x00}, "eject"},
    {{0x1C, 0x01, 0x02, 0x00}, "status"},  {{0x1B, 0x0A, 0x00, 0x00}, "cardType"},
};

// An unknown run stops before any of these bytes, so that the next command can be measured.
bool IsLead(uint8_t b)
{
    return b == 0x1B || b == 0x1C || b == FRAME_MAGIC[0];
}

// Returning n makes the whole remaining tail one entry.
size_t Incomplete(Command& cmd, size_t n)
{
    cmd.complete = false;
    return n;
}

// The 24 panel-head bytes that follow byte 8 of a Vrex panel head, or the
// frame header of an Ulvana panel frame.
void DecodePanelFields(Command& cmd, const uint8_t* p)
{
    // The colour code takes up to 8 bytes and stops at a NUL if there is one. The fields after it
    // are at fixed offsets from p.
    size_t len = strnlen(reinterpret_cast<const char*>(p), 8);
    cmd.colorCode.assign(reinterpret_cast<const char*>(p), len);
    cmd.marker = p[8];
    cmd.width = Le16(p + 9);
    cmd.height = Le16(p + 11);
    cmd.rbnType = p[13];
    cmd.printType = p[14];
    cmd.top = Le16(p + 15);
}

void DecodeHead(Command& cmd, const uint8_t* p, size_t len)
{
    cmd.name = "head";
    // Only a tail cut short at Finish can be this short; it keeps its raw bytes under the name
    // "head".
    if (len < HEAD_LEN) {
        cmd.bytes.assign(p, p + len);
        return;
    }
    cmd.lead = p[0];
    cmd.letter = p[1];
    cmd.param1 = p[2];
    cmd.param2 = p[3];
    cmd.count = Le32(p + 4);

    if (cmd.kind == Kind::Panel) {
        cmd.name = "panel";
        // The first 32 bytes are kept as the head and everything after them is image data.
        const size_t headLen = std::min(len, PANEL_HEAD_LEN);
        cmd.bytes.assign(p, p + headLen);
        cmd.data.assign(p + headLen, p + len);
        cmd.sideType = cmd.param1;
        if (len >= PANEL_HEAD_LEN) {
            DecodePanelFields(cmd, p + 8);
        }
        return;
    }
    cmd.bytes.assign(p, p + len);

    // A 0x1C lead is a status query (letter 0x41, param1 0x50) or a rewritable mode switch (letter
    // 0x77), where the byte after the head gives 3 for enter and 2 for leave.
    if (cmd.lead == 0x1C) {
        if (cmd.letter == 0x41 && cmd.param1 == 0x50) {
            cmd.name = "status";
        } else if (cmd.letter == 0x77 && len > 8) {
            cmd.value = p[8];
            cmd.name = p[8] == 3 ? "rwEnter" : p[8] == 2 ? "rwLeave" : "rwMode";
        }
        return;
    }
    switch (cmd.letter) {
    case 0x50:
        cmd.name = "feed";
        cmd.type = cmd.param1;
        break;
    case 0x43:
    case 0x4D:
    case 0x4B:
        cmd.name = cmd.letter == 0x43 ? "setYMC" : cmd.letter == 0x4D ? "setK" : "setO";
        // Position and size are decoded only when the command reaches byte 17, which holds the
        // mode.
        if (len >= 18) {
            cmd.x = Le16(p + 8);
            cmd.y = Le16(p + 10);
            cmd.width = Le16(p + 12);
            cmd.height = Le16(p + 14);
            cmd.mode = p[17];
        }
        break;
    case 0x52:
        cmd.name = "reverse";
        cmd.mode = cmd.param2;
        break;
    case 0x45:
        cmd.name = "eject";
        break;
    case 0x54:
        cmd.name = "transfer";
        cmd.mode = cmd.param2;
        break;
    case 0x80:
        cmd.name = "cardType";
        if (len >= 14) {
            cmd.type = p[10];
            cmd.mode = p[13];
        }
        break;
    default:
        break;
    }
}

void DecodeFrame(Command& cmd, const uint8_t* p, size_t len)
{
    cmd.name = "frame";
    if (len < FRAME_HEADER_LEN) {
        cmd.bytes.assign(p, p + len);
        return;
    }
    std::copy(p + 4, p + 8, cmd.frameCmd.begin());
    cmd.frameNo = p[8];
    cmd.frameSize = Le32(p + 12);
    cmd.headerSum = Le16(p + 16);
    cmd.dataSum = Le16(p + 18);
    // The header sum covers bytes 0..15. The data sum is checked only on a complete frame, so an
    // incomplete frame always shows a bad data sum.
    cmd.headerSumOk = Sum16(p, 16) == cmd.headerSum;
    cmd.dataSumOk = cmd.complete && Sum16(p + FRAME_HEADER_LEN, len - FRAME_HEADER_LEN) == cmd.dataSum;
    // The codes are distinct, so at most one name applies; an unlisted code keeps the name
    // "frame".
    for (const NamedCode& named : FRAME_CODES) {
        if (memcmp(named.code, p + 4, 4) == 0) {
            cmd.name = named.name;
        }
    }
    const uint8_t* payload = p + FRAME_HEADER_LEN;
    const size_t payloadLen = len - FRAME_HEADER_LEN;
    if (cmd.name == "panel") {
        // The kind changes here, so the caller's switch on kind has already chosen this function
        // before it does.
        cmd.kind = Kind::PanelFrame;
        const size_t headLen = std::min(len, PANEL_FRAME_LEN);
        cmd.bytes.assign(p, p + headLen);
        cmd.data.assign(p + headLen, p + len);
        if (len >= PANEL_FRAME_LEN) {
            DecodePanelFields(cmd, payload);
        }
        return;
    }
    cmd.bytes.assign(p, p + len);
    // The transfer mode is payload byte 0; for card type, the type is payload byte 2 and the mode
    // is payload byte 5.
    if (cmd.name == "transfer" && payloadLen >= 1) {
        cmd.mode = payload[0];
    } else if (cmd.name == "cardType" && payloadLen >= 6) {
        cmd.type = payload[2];
        cmd.mode = payload[5];
    }
}

void DecodeText(Command& cmd, const uint8_t* p, size_t len)
{
    cmd.bytes.assign(p, p + len);
    if (cmd.name == "rwCardType" && len > 5) {
        // The card type name is bytes 5..14 up to the first NUL; in a whole form, byte 15 is the
        // CR.
        const size_t end = std::min<size_t>(len, 15);
        size_t i = 5;
        while (i < end && p[i] != 0) {
            cmd.text.push_back(static_cast<char>(p[i++]));
        }
    } else if ((cmd.name == "rwOutput" || cmd.name == "rwInput") && len > 5) {
        cmd.value = p[5];
    } else if (cmd.name.compare(0, 2, "rw") == 0 && len > 8 && p[1] == 'P') {
        int value = 0;
        bool any = false;
        for (size_t i = 8; i < len && p[i] >= '0' && p[i] <= '9'; ++i) {
            value = value * 10 + (p[i] - '0');
            any = true;
        }
        cmd.value = any ? value : -1;
    }
}

} // namespace

const char* KindName(Kind kind)
{
    switch (kind) {
    case Kind::Head: return "head";
    case Kind::Panel: return "panel";
    case Kind::Frame: return "frame";
    case Kind::PanelFrame: return "panel-frame";
    case Kind::Text: return "text";
    case Kind::Bitmap: return "bitmap";
    case Kind::Unknown: return "unknown";
    }
    return "?";
}

bool Command::IsAnswered() const
{
    // Text, bitmap and unknown entries, and any incomplete command, count as unanswered.
    return complete && (kind == Kind::Head || kind == Kind::Panel || kind == Kind::Frame ||
                        kind == Kind::PanelFrame);
}

size_t RWBitmapSize(printer_t model)
{
    const ModelRow& row = ModelOf(model);
    // Each row is padded to whole bytes: a width of 1000 and a height of 600 give 125 × 600 =
    // 75000 bytes.
    return static_cast<size_t>((row.width + 7) / 8) * row.height;
}

bool BitmapDot(const std::vector<uint8_t>& bits, size_t rowBytes, size_t x, size_t y)
{
    // Dots are packed with the most significant bit first: x = 10 is bit 5 of the row's byte 1.
    // Anything outside the row or the data reads as false.
    const size_t at = y * rowBytes + x / 8;
    if (x / 8 >= rowBytes || at >= bits.size()) {
        return false;
    }
    return (bits[at] >> (7 - x % 8)) & 1;
}

std::string Describe(const Command& cmd)
{
    char line[256];
    std::string out;
    snprintf(line, sizeof(line), "%4zu @%-8zu %-11s %-13s", cmd.index, cmd.offset, KindName(cmd.kind),
             cmd.name.c_str());
    out = line;
    // Appends one formatted part; a part longer than 159 characters is cut short.
    auto add = [&out](const char* fmt, auto... args) {
        char part[160];
        snprintf(part, sizeof(part), fmt, args...);
        out += part;
    };
    if (cmd.kind == Kind::Frame || cmd.kind == Kind::PanelFrame) {
        add(" no=%d size=%u hsum=%04X%s dsum=%04X%s", cmd.frameNo, cmd.frameSize, cmd.headerSum,
            cmd.headerSumOk ? "" : "(bad)", cmd.dataSum, cmd.dataSumOk ? "" : "(bad)");
    } else if (cmd.kind == Kind::Head || cmd.kind == Kind::Panel) {
        add(" %02X %02X %02X %02X count=%u", cmd.lead, cmd.letter, cmd.param1, cmd.param2, cmd.count);
    }
    if (cmd.name == "setYMC" || cmd.name == "setK" || cmd.name == "setO") {
        add(" x=%u y=%u w=%u h=%u", cmd.x, cmd.y, cmd.width, cmd.height);
    }
    if (cmd.kind == Kind::Panel || cmd.kind == Kind::PanelFrame) {
        add(" \"%s\" w=%u h=%u top=%u rbn=%d print=%d", cmd.colorCode.c_str(), cmd.width, cmd.height, cmd.top,
            cmd.rbnType, cmd.printType);
        if (cmd.kind == Kind::Panel) {
            add(" side=%d", cmd.sideType);
        }
        add(" bytes=%zu", cmd.data.size());
    }
    if (cmd.kind == Kind::Bitmap) {
        add(" bytes=%zu", cmd.data.size());
    }
    // Type, mode and value are printed only when they are not negative.
    if (cmd.type >= 0) {
        add(" type=%d", cmd.type);
    }
    if (cmd.mode >= 0) {
        add(" mode=%d", cmd.mode);
    }
    if (!cmd.text.empty()) {
        add(" text=%s", cmd.text.c_str());
    }
    if (cmd.value >= 0) {
        if (cmd.name == "rwInput" || cmd.name == "rwOutput") {
            // Input and output values are printed as a character, or as '?' when not printable.
            add(" value='%c'", cmd.value >= 0x20 && cmd.value < 0x7F ? cmd.value : '?');
        } else {
            add(" value=%d", cmd.value);
        }
    }
    if (cmd.kind == Kind::Unknown) {
        add(" len=%zu", cmd.bytes.size());
    }
    if (!cmd.complete) {
        out += " INCOMPLETE";
    }
    if (!cmd.closed) {
        out += " NOT-CLOSED";
    }
    if (cmd.answered > 0) {
        add(" answered=%zu", cmd.answered);
    }
    return out;
}

// The bitmap size is used for every rewritable image and erase command this decoder sees.
StreamDecoder::StreamDecoder(size_t rwBitmapSize) : m_bitmapSize(rwBitmapSize)
{
}

size_t StreamDecoder::Feed(const uint8_t* pData, size_t len)
{
    // Returns the number of new entries. A command still cut short stays in the buffer until more
    // bytes arrive.
    m_buf.insert(m_buf.end(), pData, pData + len);
    return Parse(false);
}

size_t StreamDecoder::Finish()
{
    // With atEnd set, every remaining byte is consumed, because Measure then returns a nonzero
    // length for any input.
    return Parse(true);
}

size_t StreamDecoder::Parse(bool atEnd)
{
    size_t added = 0;
    while (m_pos < m_buf.size()) {
        const uint8_t* p = m_buf.data() + m_pos;
        Command cmd;
        const size_t len = Measure(p, m_buf.size() - m_pos, atEnd, cmd);
        // Zero means the command at the read position has not arrived whole.
        if (len == 0) {
            break;
        }
        // A run of stray bytes stays one entry even when it arrives in parts.
        if (cmd.kind == Kind::Unknown && !m_commands.empty() && m_commands.back().kind == Kind::Unknown &&
            m_commands.back().offset + m_commands.back().bytes.size() == m_offset) {
            // No new entry is made here, so the count of added entries stays the same.
            m_commands.back().bytes.insert(m_commands.back().bytes.end(), p, p + len);
        } else {
            Add(cmd, p, len);
            ++added;
        }
        // m_pos indexes the buffer, while m_offset is the position in the whole stream and
        // survives compaction.
        m_pos += len;
        m_offset += len;
    }
    // Consumed bytes are dropped once all are read, or once more than 1 MiB has been read ahead of
    // a waiting command, so the buffer does not grow with the stream.
    if (m_pos == m_buf.size() || m_pos > (1u << 20)) {
        m_buf.erase(m_buf.begin(), m_buf.begin() + static_cast<std::ptrdiff_t>(m_pos));
        m_pos = 0;
    }
    return added;
}

size_t StreamDecoder::Measure(const uint8_t* p, size_t n, bool atEnd, Command& cmd)
{
    if (p[0] == FRAME_MAGIC[0]) {
        // Only the magic bytes present are compared, so a magic cut short waits instead of
        // becoming unknown.
        if (memcmp(p, FRAME_MAGIC, std::min<size_t>(n, 4)) == 0) {
            cmd.kind = Kind::Frame;
            if (n < FRAME_HEADER_LEN) {
                return atEnd ? Incomplete(cmd, n) : 0;
            }
            const size_t total = FRAME_HEADER_LEN + Le32(p + 12);
            if (n < total) {
                return atEnd ? Incomplete(cmd, n) : 0;
            }
            return total;
        }
    }
    if (p[0] == 0x1B) {
        // Text forms are tried before the generic head rule, since they share the 0x1B lead.
        for (const TextForm& form : TEXT_FORMS) {
            if (memcmp(p, form.prefix, std::min(n, form.prefixLen)) != 0) {
                continue;
            }
            cmd.kind = form.shape == Shape::Bitmap ? Kind::Bitmap : Kind::Text;
            cmd.name = form.name;
            if (n < form.prefixLen) {
                return atEnd ? Incomplete(cmd, n) : 0;
            }
            switch (form.shape) {
            case Shape::Fixed:
                if (n < form.len) {
                    return atEnd ? Incomplete(cmd, n) : 0;
                }
                // The length is taken whole even when its last byte is not CR; such a command is
                // recorded as not closed.
                cmd.closed = p[form.len - 1] == CR;
                return form.len;
            case Shape::Setting: {
                size_t i = form.prefixLen;
                // Any non-digit ends the value. A CR is consumed and closes it, as in "…;=;45"
                // plus CR (11 bytes); any other byte is left for the next command.
                while (i < n && i < form.prefixLen + 3 && p[i] >= '0' && p[i] <= '9') {
                    ++i;
                }
                if (i < n) {
                    cmd.closed = p[i] == CR;
                    return cmd.closed ? i + 1 : i;
                }
                if (!atEnd) {
                    return 0;
                }
                cmd.closed = false;
                return n;
            }
            case Shape::Bitmap: {
                // With exactly this many bytes, Measure waits in case a closing CR follows.
                const size_t need = form.prefixLen + m_bitmapSize;
                if (n < need) {
                    return atEnd ? Incomplete(cmd, n) : 0;
                }
                if (n == need && !atEnd) {
                    return 0;
                }
                cmd.closed = n > need && p[need] == CR;
                return cmd.closed ? need + 1 : need;
            }
            }
        }
    }
    if (p[0] == 0x1B || p[0] == 0x1C) {
        // 0x1B followed by 0x44 is a panel head; any other 0x1B or 0x1C command is a plain head.
        cmd.kind = p[0] == 0x1B && n > 1 && p[1] == 0x44 ? Kind::Panel : Kind::Head;
        if (n < HEAD_LEN) {
            return atEnd ? Incomplete(cmd, n) : 0;
        }
        const size_t total = HEAD_LEN + Le32(p + 4);
        if (n < total) {
            return atEnd ? Incomplete(cmd, n) : 0;
        }
        return total;
    }
    cmd.kind = Kind::Unknown;
    // The run is at least one byte long, so parsing always advances.
    size_t i = 1;
    while (i < n && !IsLead(p[i])) {
        ++i;
    }
    return i;
}

void StreamDecoder::Add(Command& cmd, const uint8_t* p, size_t len)
{
    // The index is the position in the list, and the offset is the position in the stream.
    cmd.index = m_commands.size();
    cmd.offset = m_offset;
    switch (cmd.kind) {
    case Kind::Head:
    case Kind::Panel:
        DecodeHead(cmd, p, len);
        break;
    case Kind::Frame:
    case Kind::PanelFrame:
        DecodeFrame(cmd, p, len);
        break;
    case Kind::Text:
        DecodeText(cmd, p, len);
        break;
    case Kind::Bitmap: {
        // The prefix goes in bytes. The data is capped at the bitmap size, which leaves out a
        // closing CR.
        const size_t head = std::min<size_t>(len, 8);
        cmd.bytes.assign(p, p + head);
        const size_t bits = std::min(len - head, m_bitmapSize);
        cmd.data.assign(p + head, p + head + bits);
        break;
    }
    case Kind::Unknown:
        cmd.name = "unknown";
        cmd.bytes.assign(p, p + len);
        break;
    }
    m_commands.push_back(std::move(cmd));
}

std::vector<Command> DecodeStream(const std::vector<uint8_t>& stream, printer_t model)
{
    StreamDecoder decoder(RWBitmapSize(model));
    if (!stream.empty()) {
        decoder.Feed(stream.data(), stream.size());
    }
    decoder.Finish();
    return decoder.Commands();
}

} // namespace sim
