/*
 * Tests the byte-level encodings used inside module frames. These are dotted IPv4 text stored last
 * octet first, little- and big-endian fixed-width integers, bounded decimal parsing, the packed
 * line-settings and switch bytes, the 28-byte parameter block with its 8-bit sum, and the text
 * forms of MAC, version and hex bytes. Each helper is checked on worked numbers, and the packed
 * bytes also on exhaustive round trips.
 */
#include <gtest/gtest.h>

#include "protocol/params.h"
#include "tests/protocol/test_util.h"

namespace brenik {
namespace {

using test::Hex;

// One parse case; field is compared only when ok is true.
struct IpCase {
    const char* name;
    const char* text;
    bool ok;
    IpField field;
};

TEST(IpTextToBytes, Table) {
    const IpCase cases[] = {
        {"plain", "192.168.0.7", true, {0x07, 0x00, 0xA8, 0xC0}},
        {"spaces anywhere", " 19 2.16 8 .0. 7 ", true, {0x07, 0x00, 0xA8, 0xC0}},
        {"one trailing dot", "192.168.0.7.", true, {0x07, 0x00, 0xA8, 0xC0}},
        {"three parts", "10.0.1", true, {0x00, 0x01, 0x00, 0x0A}},
        {"all ones", "255.255.255.255", true, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"empty", "", false, {}},
        {"empty part", "192..0.7", false, {}},
        {"part above 255", "192.168.0.300", false, {}},
        {"octet 256", "192.168.0.256", false, {}},
        {"letters", "192.168.a.7", false, {}},
        {"negative", "192.168.-1.7", false, {}},
        {"five parts", "1.2.3.4.5", false, {}},
        {"two trailing dots", "192.168.0.7..", false, {}},
        {"only a dot", ".", false, {}},
        {"slash passes the key filter but not here", "192.168.0/7", false, {}},
        {"huge number", "99999999999999999999.1.1.1", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = IpTextToBytes(c.text);
        ASSERT_EQ(r.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*r, c.field);
        }
    }
}

TEST(IpBytesToText, LastByteIsLastOctet) {
    EXPECT_EQ(IpBytesToText({0x07, 0x00, 0xA8, 0xC0}), "192.168.0.7");
    EXPECT_EQ(IpBytesToText({0, 0, 0, 0}), "0.0.0.0");
}

// The 3-byte buffer serves both widths. For example, 8234 is 0x202A and goes out low byte first as
// 2A 20, 258 is 0x0102 big-endian as 01 02, and 115200 is 0x01C200 as 00 C2 01.
TEST(FixedWidthFields, ByteOrders) {
    std::uint8_t b[3] = {};
    PutU16LE(b, 8234);
    EXPECT_EQ(Bytes(b, b + 2), Hex("2A 20"));
    PutU16LE(b, 20108);
    EXPECT_EQ(Bytes(b, b + 2), Hex("8C 4E"));
    PutU16BE(b, 258);
    EXPECT_EQ(Bytes(b, b + 2), Hex("01 02"));
    EXPECT_EQ(GetU16BE(b), 258);
    PutU24LE(b, 115200);
    EXPECT_EQ(Bytes(b, b + 3), Hex("00 C2 01"));
    PutU24LE(b, 9600);
    EXPECT_EQ(Bytes(b, b + 3), Hex("80 25 00"));
    // 65791 is 0x0100FF, which puts a different value in each of the three bytes.
    PutU24LE(b, 65791);
    EXPECT_EQ(Bytes(b, b + 3), Hex("FF 00 01"));
    EXPECT_EQ(GetU24LE(b), 65791u);
    PutU24LE(b, 16777215);
    EXPECT_EQ(Bytes(b, b + 3), Hex("FF FF FF"));
}

// The second argument is an inclusive maximum; signs, empty text and fractions are refused as well
// as values above it.
TEST(ParseDecimal, Ranges) {
    EXPECT_EQ(ParseDecimal("0", 65535), 0u);
    EXPECT_EQ(ParseDecimal("65535", 65535), 65535u);
    EXPECT_FALSE(ParseDecimal("65536", 65535));
    EXPECT_FALSE(ParseDecimal("-1", 65535));
    EXPECT_FALSE(ParseDecimal("", 65535));
    EXPECT_FALSE(ParseDecimal("1.5", 65535));
    EXPECT_EQ(ParseDecimal("16777215", 16777215), 16777215u);
    EXPECT_FALSE(ParseDecimal("16777216", 16777215));
}

// The cases show the layout. Data-bit index 0..3 sits in bits 0-1 and the stop index in bit 2. Any
// parity above none sets bit 3 and puts p-1 in bits 4-5, so 8E1 is 0x03|0x08|0x10 = 0x1B.
TEST(LineByte, ExamplesBothWays) {
    struct Case {
        const char* name;
        int p, d, s;
        std::uint8_t byte;
    } cases[] = {
        {"8N1", 0, 3, 0, 0x03},       {"8E1", 2, 3, 0, 0x1B},      {"7O2", 1, 2, 1, 0x0E},
        {"5 space 2", 4, 0, 1, 0x3C}, {"8 mark 1", 3, 3, 0, 0x2B},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncodeLineByte(c.p, c.d, c.s), c.byte);
        EXPECT_EQ(DecodeLineByte(c.byte), (LineSettings{c.p, c.d, c.s}));
    }
    EXPECT_EQ(DecodeLineByte(0xC3), DecodeLineByte(0x03));  // bits 7-6 ignored
    // Indices outside p 0..4, d 0..3 and s 0..1 produce no byte.
    EXPECT_FALSE(EncodeLineByte(5, 3, 0));
    EXPECT_FALSE(EncodeLineByte(0, 4, 0));
    EXPECT_FALSE(EncodeLineByte(0, 3, 2));
    EXPECT_FALSE(EncodeLineByte(-1, 3, 0));
    // Every index combination survives the round trip.
    for (int p = 0; p < 5; ++p)
        for (int d = 0; d < 4; ++d)
            for (int s = 0; s < 2; ++s)
                EXPECT_EQ(DecodeLineByte(*EncodeLineByte(p, d, s)), (LineSettings{p, d, s}));
}

TEST(Flags, BitPerSwitch) {
    // Switch i maps to bit i, so the third and eighth switches give 0x04|0x80 = 0x84.
    EXPECT_EQ(EncodeFlags({false, false, true, false, false, false, false, true}), 0x84);
    for (unsigned v = 0; v < 256; ++v)
        EXPECT_EQ(EncodeFlags(DecodeFlags(static_cast<std::uint8_t>(v))), v);
}

TEST(ParamBlock, DefaultsEncodeAsDocumented) {
    ParamBlock b = EncodeParamBlock(test::DocumentedDefaults());
    EXPECT_EQ(Bytes(b.begin(), b.end()),
              Hex("C9 00 A8 C0 2A 20 07 00 A8 C0 8C 4E C9 00 A8 C0 01 00 C2 01 03 00 00 84 00 "
                  "FF FF FF"));
    // The checksum range is inclusive, covering all 28 block bytes 0..27.
    EXPECT_EQ(Sum8(b, 0, 27), 0x3D);
    EXPECT_EQ(DecodeParamBlock(b), test::DocumentedDefaults());
}

TEST(Sum8, WrapsModulo256) {
    Bytes all(30, 0xFF);
    // Indices 2..29 inclusive are 28 bytes: 28×255 = 7140, and 7140 mod 256 = 228 = 0xE4. A range
    // past the end of an empty buffer adds nothing.
    EXPECT_EQ(Sum8(all, 2, 29), 0xE4);
    EXPECT_EQ(Sum8(Bytes{}, 0, 5), 0);
}

TEST(TextForms, MacVersionHex) {
    EXPECT_EQ(MacBytesToText(Hex("00 1A 2B 3C 4D 5E")), "001A2B3C4D5E");
    EXPECT_EQ(MacTextToBytes("001A2B3C4D5E"), Hex("00 1A 2B 3C 4D 5E"));
    EXPECT_EQ(MacTextToBytes("00 1a 2B 3c 4D 5e"), Hex("00 1A 2B 3C 4D 5E"));
    EXPECT_EQ(MacTextToBytes("0011223"), Hex("00 11 22"));  // odd last character ignored
    EXPECT_FALSE(MacTextToBytes("00112G334455"));
    // The high nibble is the major number and the low nibble the minor in decimal, so 0x4D reads
    // as 4.13.
    EXPECT_EQ(VersionToText(0x41), "4.1");
    EXPECT_EQ(VersionToText(0x4D), "4.13");
    EXPECT_EQ(VersionToText(0x0A), "0.10");
    EXPECT_EQ(VersionToText(0x00), "0.0");
    // Every byte is followed by a space, trailing one included.
    EXPECT_EQ(BytesToHexText(Hex("55 BC")), "55 BC ");
    EXPECT_EQ(BytesToHexText(Bytes{}), "");
    std::string expected;
    for (int i = 0; i < 4; ++i)
        for (int d = 0; d < 10; ++d) expected += "3" + std::to_string(d) + " ";
    // Each character becomes its code in two hex digits plus a space, so 40 characters make 120.
    EXPECT_EQ(TextToHexText("0123456789012345678901234567890123456789"), expected);
    EXPECT_EQ(expected.size(), 120u);
}

TEST(HexTextToBytes, AcceptsSpacingRefusesJunk) {
    // Whitespace may separate pairs but not split one; an odd digit count or a non-hex character
    // is refused.
    EXPECT_EQ(HexTextToBytes("55BC"), Hex("55 BC"));
    EXPECT_EQ(HexTextToBytes(" 55\tbc\n"), Hex("55 BC"));
    EXPECT_FALSE(HexTextToBytes("5 5"));
    EXPECT_FALSE(HexTextToBytes("55B"));
    EXPECT_FALSE(HexTextToBytes("xx"));
}

}  // namespace
}  // namespace brenik
