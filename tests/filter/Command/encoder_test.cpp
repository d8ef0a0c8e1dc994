// Byte vectors of the command buffer, the Vrex encoder and the framed
// Ulvana encoder.
#include <gtest/gtest.h>

#include <functional>

#include "Command/Cmd.h"
#include "Command/OrvelVrex.h"
#include "Command/vrex.h"
#include "Hex.h"
#include "common.h"

namespace {

// Zero and negative lengths both give a buffer with no storage, and copying such a buffer stays
// empty.
TEST(Cmd, NonPositiveLengthIsEmpty)
{
    for (int len : {0, -3}) {
        Cmd cmd(len);
        EXPECT_TRUE(cmd.IsEmpty());
        EXPECT_EQ(cmd.GetLen(), 0);
        EXPECT_EQ(cmd.Data(), nullptr);
        EXPECT_TRUE(Cmd(cmd).IsEmpty());
    }
}

TEST(Cmd, IndexClampsToTheBuffer)
{
    // Out-of-range indexes are clamped rather than rejected: -1 lands on byte 0, and 16 or 100 on
    // byte 15, the last of a 16-byte buffer.
    Cmd cmd(16);
    EXPECT_EQ(BytesOf(cmd), Bytes(16, 0));
    cmd[-1] = 0xA1;
    cmd[16] = 0xB2;
    EXPECT_EQ(cmd.Data()[0], 0xA1);
    EXPECT_EQ(cmd.Data()[15], 0xB2);
    cmd[100] = 0xC3;
    EXPECT_EQ(cmd.Data()[15], 0xC3);
    EXPECT_EQ(&cmd[100], &cmd[15]);
}

TEST(Cmd, CopyOwnsItsOwnBytes)
{
    Cmd original(4);
    original[1] = 7;
    {
        // The copy gets storage of its own, so writing 9 into it leaves the original's 7
        // untouched.
        Cmd copy(original);
        EXPECT_NE(copy.Data(), original.Data());
        EXPECT_EQ(BytesOf(copy), BytesOf(original));
        copy[1] = 9;
    }
    EXPECT_EQ(BytesOf(original), Hex("00 07 00 00"));
}

TEST(Cmd, InitCmdHeadWritesLeadAndCount)
{
    Vrex vrex;
    Cmd shortCmd(16);
    // InitCmdHead writes 0x1B first and the length less eight in byte 4: 16 gives 0x08 and 32
    // gives 0x18.
    vrex.InitCmdHead(shortCmd);
    EXPECT_EQ(BytesOf(shortCmd), Hex("1B 00 00 00 08", 16));
    Cmd longCmd(32);
    vrex.InitCmdHead(longCmd);
    EXPECT_EQ(BytesOf(longCmd), Hex("1B 00 00 00 18", 32));
}

TEST(Common, FreeMemClearsThePointer)
{
    byte* p = new byte[8];
    // freeMem leaves the pointer null, and a second call on it or a call with no address at all
    // must not crash.
    freeMem(&p);
    EXPECT_EQ(p, nullptr);
    freeMem(&p);
    EXPECT_EQ(p, nullptr);
    freeMem(nullptr);
}

TEST(Common, ByteToUintReadsAtMostFourBytesBigEndian)
{
    const byte b[8] = {0x4D, 0x00, 0x0A, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
    // Bytes are read most significant first and at most four are taken: asking for 8 gives the
    // same value as 4, and 0 bytes or a null source give 0.
    EXPECT_EQ(ByteToUint(b, 0), 0u);
    EXPECT_EQ(ByteToUint(b, 1), 0x4Du);
    EXPECT_EQ(ByteToUint(b, 2), 0x4D00u);
    EXPECT_EQ(ByteToUint(b, 4), 0x4D000A01u);
    EXPECT_EQ(ByteToUint(b, 8), 0x4D000A01u);
    EXPECT_EQ(ByteToUint(nullptr, 4), 0u);
}

// One encoder case: a label, a callable that builds the command, and the bytes it must yield.
struct Vector {
    const char* what;
    std::function<Cmd()> make;
    Bytes expected;
};

// Lets gtest name each parameter by its label instead of printing the struct's raw bytes.
void PrintTo(const Vector& v, std::ostream* os)
{
    *os << v.what;
}

class Encoded : public ::testing::TestWithParam<Vector> {};

TEST_P(Encoded, GivesTheBytes)
{
    const Vector& v = GetParam();
    // Both sides are compared as hex text so that a failure prints readable bytes.
    EXPECT_EQ(ToHex(BytesOf(v.make())), ToHex(v.expected)) << v.what;
}

// Shared encoders; the vectors call their Make methods only when each test runs.
Vrex g_vrex;
OrvelVrex g_orvel;
const byte g_panel[3] = {0x10, 0x20, 0x30};

// Vrex commands are padded to 16 or 32 bytes, and multi-byte fields go out low byte first, as the
// area case with 0x0302 giving 02 03 shows. The panel head's count is the panel size plus 24:
// 10000 + 24 = 0x2728 gives 28 27, and 1,000,000 + 24 = 0x0F4258 gives 58 42 0F. Stock, input,
// output and temperature commands are short and end in 0x0D; values outside their tables give an
// empty command or a 00 byte.
const Vector VREX_VECTORS[] = {
    {"status request", [] { return g_vrex.MakeGetStatus(); }, Hex("1C 41 50 00 08", 16)},
    {"feed, print back", [] { return g_vrex.MakeFeedCard(SEND_CARD_PRINT_BACK); }, Hex("1B 50 01 00 08", 16)},
    {"feed, normal", [] { return g_vrex.MakeFeedCard(SEND_CARD_NORMAL); }, Hex("1B 50 00 00 08", 16)},
    {"colour area of a whole card",
     [] { return g_vrex.MakeSetYMC(0, 0, 656, 1016, DPI_300_300); },
     Hex("1B 43 00 00 18 00 00 00 00 00 00 00 90 02 F8 03 00 01", 32)},
    {"black area", [] { return g_vrex.MakeSetK(0, 0, 656, 1016, DPI_300_300); },
     Hex("1B 4D 00 00 18 00 00 00 00 00 00 00 90 02 F8 03 00 01", 32)},
    {"overlay area", [] { return g_vrex.MakeSetO(0, 0, 656, 1016, DPI_300_300); },
     Hex("1B 4B 00 00 18 00 00 00 00 00 00 00 90 02 F8 03 00 01", 32)},
    {"area fields in order x, y, width, height, then mode",
     [] { return g_vrex.MakeSetYMC(1, 0x0302, 0x0504, 0x0706, DPI_300_1200); },
     Hex("1B 43 00 00 18 00 00 00 01 00 02 03 04 05 06 07 00 04", 32)},
    {"panel head with every field",
     [] {
         return g_vrex.MakeSendYMCHead("Yellow", 656, 1016, g_panel, 10000, 10, RBN_YMCKO, PRINT_TYPE_SPLIT,
                                       PRINT_SIDE_BACK);
     },
     Hex("1B 44 02 00 28 27 00 00 59 65 6C 6C 6F 77 00 00 FF 90 02 F8 03 04 01 0A 00", 32)},
    {"8-character code runs into the 0xFF",
     [] {
         // The colour code field holds 8 bytes with no terminator when full, so the 0xFF byte
         // follows the last letter directly.
         return g_vrex.MakeSendYMCHead("WrBitMap", 656, 1016, g_panel, 0, 0, RBN_RW, PRINT_TYPE_NORMAL,
                                       PRINT_SIDE_AUTO);
     },
     Join({Hex("1B 44 00 00 18 00 00 00"), Ascii("WrBitMap"), Hex("FF 90 02 F8 03", 16)})},
    {"10-character code cut to 8",
     [] {
         // Codes longer than 8 characters are cut; the count here is 3 + 24 = 27, which is 0x1B.
         return g_vrex.MakeSendYMCHead("ABCDEFGHIJ", 1, 2, g_panel, 3, 0, RBN_K, PRINT_TYPE_NORMAL,
                                       PRINT_SIDE_FRONT);
     },
     Join({Hex("1B 44 01 00 1B 00 00 00"), Ascii("ABCDEFGH"), Hex("FF 01 00 02 00 0A", 16)})},
    {"count of a 1,000,000-byte panel",
     [] {
         return g_vrex.MakeSendYMCHead("Black", 0, 0, g_panel, 1000000, 0, RBN_K, PRINT_TYPE_NORMAL,
                                       PRINT_SIDE_AUTO);
     },
     Join({Hex("1B 44 00 00 58 42 0F 00"), Ascii("Black"), Hex("00 00 00 FF 00 00 00 00 0A", 19)})},
    {"panel head without colour code",
     [] { return g_vrex.MakeSendYMCHead(nullptr, 1, 1, g_panel, 3, 0, RBN_K, PRINT_TYPE_NORMAL, PRINT_SIDE_AUTO); },
     Bytes()},
    {"turn card", [] { return g_vrex.MakeReverseCard(1); }, Hex("1B 52 00 01 08", 16)},
    {"eject", [] { return g_vrex.MakeOutCard(); }, Hex("1B 45 00 00 08", 16)},
    {"transfer", [] { return g_vrex.MakeTransfer(1); }, Hex("1B 54 00 01 08", 16)},
    {"card type thick, mode 1", [] { return g_vrex.MakeCardType(CARD_THICK, 1); },
     Hex("1B 80 00 00 08 00 00 00 00 00 00 00 00 01 00 00")},
    {"card type thin, mode 0", [] { return g_vrex.MakeCardType(CARD_THIN, 0); },
     Hex("1B 80 00 00 08 00 00 00 00 00 01 00 00 00 00 00")},
    {"stock custom1", [] { return g_vrex.MakeRWCardType(RW_CARD_CUSTOM1); },
     Join({Hex("1B 50 72 77 3B"), Ascii("custom1"), Hex("00 00 00 0D")})},
    {"stock mblack", [] { return g_vrex.MakeRWCardType(RW_CARD_MITSUBISHI_BALCK); },
     Join({Hex("1B 50 72 77 3B"), Ascii("mblack"), Hex("00 00 00 00 0D")})},
    {"stock rblack", [] { return g_vrex.MakeRWCardType(RW_CARD_THIN); },
     Join({Hex("1B 50 72 77 3B"), Ascii("rblack"), Hex("00 00 00 00 0D")})},
    {"stock without a name", [] { return g_vrex.MakeRWCardType(static_cast<rw_card_type_e>(6)); }, Bytes()},
    {"output hopper", [] { return g_vrex.MakeRWCardOutput(RW_CARD_OUTPUT_HOPPER); }, Hex("1B 50 6D 65 3B 61 0D")},
    {"output manual", [] { return g_vrex.MakeRWCardOutput(RW_CARD_OUTPUT_MANUAL); }, Hex("1B 50 6D 65 3B 6D 0D")},
    {"output outside the table", [] { return g_vrex.MakeRWCardOutput(static_cast<rw_card_output_e>(2)); },
     Hex("1B 50 6D 65 3B 00 0D")},
    {"input feeder", [] { return g_vrex.MakeRWCardInput(RW_CARD_INPUT_FEEDER); }, Hex("1B 50 6D 69 3B 46 0D")},
    {"input manual", [] { return g_vrex.MakeRWCardInput(RW_CARD_INPUT_MANUAL); }, Hex("1B 50 6D 69 3B 4D 0D")},
    {"input automatic", [] { return g_vrex.MakeRWCardInput(RW_CARD_INPUT_AUTO); }, Hex("1B 50 6D 69 3B 42 0D")},
    {"input outside the table", [] { return g_vrex.MakeRWCardInput(static_cast<rw_card_input_e>(3)); },
     Hex("1B 50 6D 69 3B 00 0D")},
    {"print temperature 7", [] { return g_vrex.MakePrintTemperature(7); }, Hex("1B 50 6C 3B 6B 3B 3D 3B 37 0D")},
    {"print temperature 0", [] { return g_vrex.MakePrintTemperature(0); }, Hex("1B 50 6C 3B 6B 3B 3D 3B 30 0D")},
    {"print temperature 10", [] { return g_vrex.MakePrintTemperature(10); },
     Hex("1B 50 6C 3B 6B 3B 3D 3B 31 30 0D")},
    {"print temperature 15", [] { return g_vrex.MakePrintTemperature(15); },
     Hex("1B 50 6C 3B 6B 3B 3D 3B 31 35 0D")},
    {"print temperature 20", [] { return g_vrex.MakePrintTemperature(20); },
     Hex("1B 50 6C 3B 6B 3B 3D 3B 32 30 0D")},
    {"print temperature 21 goes out as 10", [] { return g_vrex.MakePrintTemperature(21); },
     Hex("1B 50 6C 3B 6B 3B 3D 3B 31 30 0D")},
    {"print temperature 255 goes out as 10", [] { return g_vrex.MakePrintTemperature(255); },
     Hex("1B 50 6C 3B 6B 3B 3D 3B 31 30 0D")},
    {"contrast 12", [] { return g_vrex.MakeContrast(12); }, Hex("1B 50 63 3B 6B 3B 3D 3B 31 32 0D")},
    {"print speed 3", [] { return g_vrex.MakePrintSpeed(3); }, Hex("1B 50 73 3B 6B 3B 3D 3B 33 0D")},
    {"erasing temperature 19", [] { return g_vrex.MakeErasingTemperature(19); },
     Hex("1B 50 63 3B 65 3B 3D 3B 31 39 0D")},
};

INSTANTIATE_TEST_SUITE_P(Vrex, Encoded, ::testing::ValuesIn(VREX_VECTORS));

// Ulvana frames start with FE DC BA 98, carry a 16-byte header with the size at bytes 12 to 15,
// then 16-bit header and data sums, and the payload from byte 20. Area commands go out in plain
// Vrex form, unframed. A type of CMD_MAX or -1, or a copy count of 2^32, gives an empty command.
const Vector ORVEL_VECTORS[] = {
    {"status request frame", [] { return g_orvel.MakeGetStatus(); },
     Hex("FE DC BA 98 1C 01 02 00 00 00 01 00 00 00 00 00 4C 03 00 00")},
    {"eject frame", [] { return g_orvel.MakeOutCard(); },
     Hex("FE DC BA 98 1B 08 00 00 00 00 01 00 08 00 00 00 58 03 00 00", 28)},
    {"card type thin, mode 1", [] { return g_orvel.MakeCardType(CARD_THIN, 1); },
     Hex("FE DC BA 98 1B 0A 00 00 00 00 01 00 08 00 00 00 5A 03 2F 01 54 48 01 4D 44 01 00 00")},
    {"transfer mode 1", [] { return g_orvel.MakeTransfer(1); },
     Hex("FE DC BA 98 1B 06 00 00 00 00 01 00 08 00 00 00 56 03 01 00 01", 28)},
    {"feed, either type", [] { return g_orvel.MakeFeedCard(SEND_CARD_PRINT_BACK); },
     Hex("FE DC BA 98 1B 02 00 00 00 00 01 00 08 00 00 00 52 03 00 00", 28)},
    {"turn card, any mode", [] { return g_orvel.MakeReverseCard(7); },
     Hex("FE DC BA 98 1B 07 00 00 00 00 01 00 08 00 00 00 57 03 00 00", 28)},
    {"print areas are not framed", [] { return g_orvel.MakeSetK(0, 0, 656, 1016, DPI_300_300); },
     Hex("1B 4D 00 00 18 00 00 00 00 00 00 00 90 02 F8 03 00 01", 32)},
    {"panel frame without colour code",
     [] { return g_orvel.MakeSendYMCHead(nullptr, 1, 1, g_panel, 3, 0, RBN_K, PRINT_TYPE_NORMAL, PRINT_SIDE_AUTO); },
     Bytes()},
    {"type outside the table", [] { return g_orvel.EncodeCMD(nullptr, 0, OrvelVrex::CMD_MAX, 0, nullptr); },
     Bytes()},
    {"negative type", [] { return g_orvel.EncodeCMD(nullptr, 0, -1, 0, nullptr); }, Bytes()},
    {"frame without payload keeps its size and length",
     [] { return g_orvel.EncodeCMD(nullptr, 8, OrvelVrex::CMD_EJECTCARD, 8, nullptr); },
     Hex("FE DC BA 98 1B 08 00 00 00 00 01 00 08 00 00 00 58 03 00 00", 28)},
    {"count to copy beyond the payload is zero-filled",
     [] {
         // Two payload bytes with a copy count of 8: the size field records 2, the data sum covers
         // only 01 02, giving 03, and the frame is zero-padded to 28 bytes.
         static const byte two[2] = {0x01, 0x02};
         return g_orvel.EncodeCMD(two, sizeof(two), OrvelVrex::CMD_TRANSFER, 8, nullptr);
     },
     Hex("FE DC BA 98 1B 06 00 00 00 00 01 00 02 00 00 00 50 03 03 00 01 02", 28)},
    {"count to copy too large for a buffer",
     [] { return g_orvel.EncodeCMD(nullptr, 0, OrvelVrex::CMD_INIT, static_cast<size_t>(1) << 32, nullptr); },
     Bytes()},
    {"init frame with a serial text",
     [] { return g_orvel.EncodeCMD(nullptr, 0, OrvelVrex::CMD_INIT, 0, "AB"); },
     Hex("FE DC BA 98 1B 01 00 00 41 42 01 00 00 00 00 00 CC 03 00 00")},
};

INSTANTIATE_TEST_SUITE_P(OrvelVrex, Encoded, ::testing::ValuesIn(ORVEL_VECTORS));

TEST(OrvelVrex, FeedAndTurnIgnoreTheirParameters)
{
    // Identical bytes show no parameter reaches the frame, whereas in Vrex the feed type sets byte
    // 2 and the turn mode byte 3.
    EXPECT_EQ(BytesOf(g_orvel.MakeFeedCard(SEND_CARD_NORMAL)), BytesOf(g_orvel.MakeFeedCard(SEND_CARD_PRINT_BACK)));
    EXPECT_EQ(BytesOf(g_orvel.MakeReverseCard(0)), BytesOf(g_orvel.MakeReverseCard(1)));
}

TEST(OrvelVrex, PanelFrameCountsAndSumsThePanelItDoesNotHold)
{
    // Byte i holds i * 7 cut to 8 bits, so the data sum depends on every byte of the panel.
    Bytes panel(5000);
    for (size_t i = 0; i < panel.size(); ++i) {
        panel[i] = static_cast<uint8_t>(i * 7);
    }
    const Bytes vrexHead = BytesOf(g_vrex.MakeSendYMCHead("Magenta", 656, 1016, panel.data(), panel.size(), 12,
                                                          RBN_YMCKO, PRINT_TYPE_NORMAL, PRINT_SIDE_BACK));
    const Bytes frame = BytesOf(g_orvel.MakeSendYMCHead("Magenta", 656, 1016, panel.data(), panel.size(), 12,
                                                        RBN_YMCKO, PRINT_TYPE_NORMAL, PRINT_SIDE_BACK));
    // The frame holds only the 20-byte header and the 24-byte Vrex payload, 44 bytes; the 5000
    // panel bytes are not in it, yet they still count in the size field and the data sum.
    ASSERT_EQ(frame.size(), 44u);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 12), Hex("FE DC BA 98 1B 05 00 00 00 00 01 00"));
    // Size field, low byte first at bytes 12 to 15: 24 payload bytes plus 5000 panel bytes.
    const uint32_t size = frame[12] | (frame[13] << 8) | (frame[14] << 16) | (frame[15] << 24);
    EXPECT_EQ(size, 24u + panel.size());
    // The payload is the Vrex head from byte 8 on; the side type is left out.
    EXPECT_EQ(Bytes(frame.begin() + 20, frame.end()), Bytes(vrexHead.begin() + 8, vrexHead.end()));
    // The data sum adds the 24 payload bytes and all panel bytes and is kept to 16 bits at bytes
    // 18 and 19; the header sum covers bytes 0 to 15 and sits at 16 and 17.
    uint32_t dataSum = 0;
    for (size_t i = 20; i < 44; ++i) {
        dataSum += frame[i];
    }
    for (uint8_t b : panel) {
        dataSum += b;
    }
    EXPECT_EQ(frame[18] | (frame[19] << 8), static_cast<int>(dataSum & 0xFFFF));
    EXPECT_EQ(frame[16] | (frame[17] << 8), OrvelVrex::Normal_Checksum(frame.data(), 16, 0));
}

TEST(OrvelVrex, NormalChecksumKeeps16Bits)
{
    const Bytes ff(300, 0xFF);
    // 300 bytes of 0xFF plus the start 0x10 is 76516, and keeping 16 bits leaves 10980.
    EXPECT_EQ(OrvelVrex::Normal_Checksum(ff.data(), ff.size(), 0x10), (0x10 + 300 * 0xFF) & 0xFFFF);
    // A null source adds nothing, so the start value comes back.
    EXPECT_EQ(OrvelVrex::Normal_Checksum(nullptr, 5, 9), 9);
}

TEST(OrvelVrex, Crc16IsXmodemWithBlanksSkipped)
{
    const Bytes check = Ascii("123456789");
    // 0x31C3 is the CRC-16/XMODEM check value for the nine digits; spaces anywhere in the input
    // are skipped, so the spaced string gives the same.
    EXPECT_EQ(OrvelVrex::CRC16_Checksum(check.data(), check.size(), 0), 0x31C3);
    const Bytes blanks = Ascii("  1234 5678  9 ");
    EXPECT_EQ(OrvelVrex::CRC16_Checksum(blanks.data(), blanks.size(), 0), 0x31C3);
    // The start value carries a CRC over from an earlier part.
    const Bytes head = Ascii("12345");
    const Bytes tail = Ascii("6789");
    const uint16_t part = OrvelVrex::CRC16_Checksum(head.data(), head.size(), 0);
    EXPECT_EQ(OrvelVrex::CRC16_Checksum(tail.data(), tail.size(), part), 0x31C3);
    const Bytes empty;
    // With no bytes, the start value is returned unchanged.
    EXPECT_EQ(OrvelVrex::CRC16_Checksum(empty.data(), 0, 0x1234), 0x1234);
}

TEST(Vrex, HelpersWithoutTargetWriteNothing)
{
    // Without a target, MachineSetting writes nothing and returns 0, and MakeRect with a null
    // target must not crash.
    EXPECT_EQ(g_vrex.MachineSetting(nullptr, 5), 0);
    g_vrex.MakeRect(nullptr, 1, 2, 3, 4);
    byte target[10] = {0};
    // The value's decimal digits follow the first 8 bytes, so the returned length is 8 plus the
    // digit count: 5 gives 9, and 14 gives 10 with '1' and '4' at bytes 8 and 9.
    EXPECT_EQ(g_vrex.MachineSetting(target, 5), 9);
    EXPECT_EQ(g_vrex.MachineSetting(target, 14), 10);
    EXPECT_EQ(target[8], '1');
    EXPECT_EQ(target[9], '4');
}

} // namespace
