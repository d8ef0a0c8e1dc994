/*
 * Builds the byte commands of a card printer into Cmd buffers; an empty Cmd means the buffer could
 * not be made or an argument had no encoding, and each builder hands it back untouched. Head
 * commands are made by MakeHeadCommand: InitCmdHead writes ESC at byte 0 and, at byte 4, the
 * little-endian count of bytes after the 8-byte head, then the caller puts its letter at byte 1
 * and its values at fixed offsets. MakeSetK and MakeSetO take MakeSetYMC's whole layout and
 * replace only the letter. The rewritable-card commands are text: an ESC prefix, then a name, a
 * letter or decimal digits, then CR.
 */
#include "Command/vrex.h"

#include <cstring>

namespace {

// Length of the command head; the count at byte 4 leaves these bytes out.
const int HEAD_LEN = 8;
// Length of head commands with a few parameter bytes; their count is 16 - 8 = 8.
const int SHORT_CMD_LEN = 16;
// Length of the area commands: the head, an 8-byte rectangle at bytes 8 to 15 and the mode at 17;
// count 24.
const int AREA_CMD_LEN = 32;
// Length of the panel head; the panel bytes that follow it are counted but not part of this
// buffer.
const int PANEL_HEAD_LEN = 32;
// The colour code fills bytes 8 to 15 at most, so it never reaches the 0xFF marker at byte 16.
const size_t COLOR_CODE_MAX = 8;

// Low byte first: 0x0102 at 17 gives 0x02 at 17 and 0x01 at 18.
void PutLe16(Cmd& cmd, int32_t at, uint16_t value)
{
    cmd[at] = static_cast<byte>(value & 0xFF);
    cmd[at + 1] = static_cast<byte>(value >> 8);
}

// Least significant byte first: 24 gives 0x18, 0x00, 0x00, 0x00.
void PutLe32(Cmd& cmd, int32_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        cmd[at + i] = static_cast<byte>(value >> (8 * i));
    }
}

// A head command of the given length with lead byte, letter and count.
Cmd MakeHeadCommand(Vrex& vrex, int32_t len, byte letter)
{
    // Cmd(len) may come back empty; that empty buffer is returned as it is and callers check
    // IsEmpty before writing.
    Cmd cmd(len);
    if (cmd.IsEmpty()) {
        return cmd;
    }
    // Writes the lead byte and the count; both rest only on the length, so the letter can follow
    // in either order.
    vrex.InitCmdHead(cmd);
    cmd[1] = letter;
    return cmd;
}

// A five-byte text prefix, one letter (0x00 for a value without one) and
// the closing CR, which the clamped index puts into the last byte.
Cmd MakeLetterCommand(const char* prefix, byte letter)
{
    // Five prefix bytes, the letter and CR: seven bytes.
    Cmd cmd(7);
    if (cmd.IsEmpty()) {
        return cmd;
    }
    memcpy(cmd.Data(), prefix, 5);
    cmd[5] = letter;
    cmd[cmd.GetLen()] = 0x0D;
    return cmd;
}

// Card stock names, indexed by rw_card_type_e.
const char* const RW_CARD_NAMES[] = {"mblack", "mblue", "rblack", "custom1", "custom2", "custom3"};

} // namespace

// Callers pass lengths of 16 or 32, giving counts of 8 or 24; the count is derived from the buffer
// length alone, so it must be set after the length is final.
void Vrex::InitCmdHead(Cmd& cmd)
{
    if (cmd.IsEmpty()) {
        return;
    }
    cmd[0] = 0x1B;
    PutLe32(cmd, 4, static_cast<uint32_t>(cmd.GetLen() - HEAD_LEN));
}

// Needs 8 writable bytes at pTarget; MakeSetYMC points it at byte 8, so the rectangle fills bytes
// 8 to 15 and byte 17 stays free for the mode.
void Vrex::MakeRect(byte* pTarget, uint16_t x, uint16_t y, uint16_t width, uint16_t height)
{
    if (pTarget == nullptr) {
        return;
    }
    const uint16_t values[4] = {x, y, width, height};
    for (int i = 0; i < 4; ++i) {
        pTarget[2 * i] = static_cast<byte>(values[i] & 0xFF);
        pTarget[2 * i + 1] = static_cast<byte>(values[i] >> 8);
    }
}

// Returns where the CR goes in MakeSetting: 7 gives '7' at byte 8 and returns 9; 15 gives '1', '5'
// and returns 10; 25 is clamped to 10 and gives '1', '0'.
int Vrex::MachineSetting(byte* pTarget, byte value)
{
    if (pTarget == nullptr) {
        return 0;
    }
    if (value <= 9) {
        pTarget[8] = static_cast<byte>('0' + value);
        return 9;
    }
    // The settings run from 0 to 20; anything above goes out as 10.
    if (value > 20) {
        value = 10;
    }
    pTarget[8] = static_cast<byte>('0' + value / 10);
    pTarget[9] = static_cast<byte>('0' + value % 10);
    return 10;
}

// Built without InitCmdHead: its lead byte is 0x1C, and its count 0x08 (16 - 8) is written by hand
// as one byte.
Cmd Vrex::MakeGetStatus()
{
    Cmd cmd(SHORT_CMD_LEN);
    if (cmd.IsEmpty()) {
        return cmd;
    }
    cmd[0] = 0x1C;
    cmd[1] = 0x41;
    cmd[2] = 0x50;
    cmd[4] = 0x08;
    return cmd;
}

// The card source goes in byte 2.
Cmd Vrex::MakeFeedCard(send_card_type_e type)
{
    Cmd cmd = MakeHeadCommand(*this, SHORT_CMD_LEN, 0x50);
    if (!cmd.IsEmpty()) {
        cmd[2] = static_cast<byte>(type);
    }
    return cmd;
}

// Letter 0x43; the same layout serves MakeSetK and MakeSetO.
Cmd Vrex::MakeSetYMC(uint16_t x, uint16_t y, uint16_t width, uint16_t height, dpi_mode_e mode)
{
    Cmd cmd = MakeHeadCommand(*this, AREA_CMD_LEN, 0x43);
    if (!cmd.IsEmpty()) {
        MakeRect(cmd.Data() + 8, x, y, width, height);
        cmd[17] = static_cast<byte>(mode);
    }
    return cmd;
}

// Relies on MakeSetYMC putting its letter at byte 1; only that byte changes.
Cmd Vrex::MakeSetK(uint16_t x, uint16_t y, uint16_t width, uint16_t height, dpi_mode_e mode)
{
    Cmd cmd = MakeSetYMC(x, y, width, height, mode);
    if (!cmd.IsEmpty()) {
        cmd[1] = 0x4D;
    }
    return cmd;
}

Cmd Vrex::MakeSetO(uint16_t x, uint16_t y, uint16_t width, uint16_t height, dpi_mode_e mode)
{
    Cmd cmd = MakeSetYMC(x, y, width, height, mode);
    if (!cmd.IsEmpty()) {
        cmd[1] = 0x4B;
    }
    return cmd;
}

// Only the head is built; colorData is not touched, and sizeofData goes into the count so the
// device knows how many panel bytes follow.
Cmd Vrex::MakeSendYMCHead(const char* colorCode, uint16_t width, uint16_t height,
                          const byte* /*colorData*/, size_t sizeofData, uint16_t top,
                          rbn_type_e rbnType, print_type_e printType,
                          print_side_type_e sideType)
{
    // Without a colour code nothing is built.
    if (colorCode == nullptr) {
        return Cmd(0);
    }
    Cmd cmd(PANEL_HEAD_LEN);
    if (cmd.IsEmpty()) {
        return cmd;
    }
    cmd[0] = 0x1B;
    cmd[1] = 0x44;
    cmd[2] = static_cast<byte>(sideType);
    // The count covers the rest of the head and the panel bytes that follow.
    PutLe32(cmd, 4, static_cast<uint32_t>(PANEL_HEAD_LEN - HEAD_LEN + sizeofData));
    // Copies at most 8 bytes and no terminator; a shorter code leaves the rest of bytes 8 to 15 as
    // the new Cmd holds them.
    memcpy(cmd.Data() + 8, colorCode, strnlen(colorCode, COLOR_CODE_MAX));
    cmd[16] = 0xFF;
    // Width at 17 to 18 and height at 19 to 20, then ribbon type at 21, print type at 22 and top
    // at 23 to 24.
    PutLe16(cmd, 17, width);
    PutLe16(cmd, 19, height);
    cmd[21] = static_cast<byte>(rbnType);
    cmd[22] = static_cast<byte>(printType);
    PutLe16(cmd, 23, top);
    return cmd;
}

// The mode goes in byte 3.
Cmd Vrex::MakeReverseCard(byte mode)
{
    Cmd cmd = MakeHeadCommand(*this, SHORT_CMD_LEN, 0x52);
    if (!cmd.IsEmpty()) {
        cmd[3] = mode;
    }
    return cmd;
}

Cmd Vrex::MakeOutCard()
{
    return MakeHeadCommand(*this, SHORT_CMD_LEN, 0x45);
}

Cmd Vrex::MakeTransfer(byte mode)
{
    Cmd cmd = MakeHeadCommand(*this, SHORT_CMD_LEN, 0x54);
    if (!cmd.IsEmpty()) {
        cmd[3] = mode;
    }
    return cmd;
}

// The card type goes in byte 10 and the mode in byte 13.
Cmd Vrex::MakeCardType(card_type_e type, byte mode)
{
    Cmd cmd = MakeHeadCommand(*this, SHORT_CMD_LEN, 0x80);
    if (!cmd.IsEmpty()) {
        cmd[10] = static_cast<byte>(type);
        cmd[13] = mode;
    }
    return cmd;
}

Cmd Vrex::MakeRWCardType(rw_card_type_e type)
{
    // A stock without a name cannot be sent: the command counts as not built.
    const int index = static_cast<int>(type);
    // Only the six named stocks pass: any index below 0 or from 6 up returns an empty Cmd.
    if (index < 0 || index >= static_cast<int>(sizeof(RW_CARD_NAMES) / sizeof(RW_CARD_NAMES[0]))) {
        return Cmd(0);
    }
    // Five prefix bytes, a name of up to 7 and the closing CR fit in 16.
    Cmd cmd(16);
    if (cmd.IsEmpty()) {
        return cmd;
    }
    memcpy(cmd.Data(), "\x1BPrw;", 5);
    // Every name has at most 7 characters, so the copy ends at byte 11 at the latest.
    memcpy(cmd.Data() + 5, RW_CARD_NAMES[index], strnlen(RW_CARD_NAMES[index], 7));
    cmd[cmd.GetLen()] = 0x0D;
    return cmd;
}

// An output with no case gets letter 0x00 and still yields a command.
Cmd Vrex::MakeRWCardOutput(rw_card_output_e output)
{
    byte letter = 0x00;
    switch (output) {
    case RW_CARD_OUTPUT_HOPPER: letter = 'a'; break;
    case RW_CARD_OUTPUT_MANUAL: letter = 'm'; break;
    default: break;
    }
    return MakeLetterCommand("\x1BPme;", letter);
}

// As with the output, an input with no case is sent with letter 0x00.
Cmd Vrex::MakeRWCardInput(rw_card_input_e input)
{
    byte letter = 0x00;
    switch (input) {
    case RW_CARD_INPUT_FEEDER: letter = 'F'; break;
    case RW_CARD_INPUT_MANUAL: letter = 'M'; break;
    case RW_CARD_INPUT_AUTO: letter = 'B'; break;
    default: break;
    }
    return MakeLetterCommand("\x1BPmi;", letter);
}

// Each prefix is 8 bytes (ESC and seven characters); one digit needs 10 bytes, two need 11, and a
// value above 20 becomes 10, which still fits 11.
Cmd Vrex::MakeSetting(const char* prefix, byte value)
{
    Cmd cmd(value <= 9 ? 10 : 11);
    if (cmd.IsEmpty()) {
        return cmd;
    }
    memcpy(cmd.Data(), prefix, 8);
    // next is 9 or 10, the buffer's last byte in either size.
    const int next = MachineSetting(cmd.Data(), value);
    cmd[next] = 0x0D;
    return cmd;
}

// The four setting builders differ only in their prefix.
Cmd Vrex::MakePrintTemperature(byte value)
{
    return MakeSetting("\x1BPl;k;=;", value);
}

Cmd Vrex::MakeContrast(byte value)
{
    return MakeSetting("\x1BPc;k;=;", value);
}

Cmd Vrex::MakePrintSpeed(byte value)
{
    return MakeSetting("\x1BPs;k;=;", value);
}

Cmd Vrex::MakeErasingTemperature(byte value)
{
    return MakeSetting("\x1BPc;e;=;", value);
}
