/*
 * Tests the frames exchanged with the module. These are the 40-byte search request, the 35-byte
 * search reply (MAC, version byte, parameter block) and the network set frame (MAC, six-character
 * set code, block). The serial frames wrap the block in a two-byte header and an 8-bit sum, and a
 * lone 'K' byte acknowledges a set. Builders and decoders are checked on worked bytes, on every
 * truncation and on random parameter sets sent round each frame. PatchParamBlock is checked for
 * merging edits into a reported block without disturbing bits the parameter set does not model.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "protocol/frames.h"
#include "tests/protocol/test_util.h"

namespace brenik {
namespace {

using test::Hex;

// The 28-byte block for the documented defaults, whose inclusive sum is 0x3D, shared by the
// builders and decoders below.
const char* kDefaultBlockHex =
    "C9 00 A8 C0 2A 20 07 00 A8 C0 8C 4E C9 00 A8 C0 01 00 C2 01 03 00 00 84 00 FF FF FF";

// MAC (6) + version (1) + block (28) gives the 35-byte search reply.
Bytes DefaultReply(std::uint8_t version = 0x4D) {
    Bytes r = Hex("00 11 22 33 44 55");
    r.push_back(version);
    Bytes block = Hex(kDefaultBlockHex);
    r.insert(r.end(), block.begin(), block.end());
    return r;
}

TEST(SearchRequest, FortyAsciiBytesNoTerminator) {
    Bytes b = SearchRequestBytes();
    ASSERT_EQ(b.size(), 40u);
    EXPECT_EQ(b.front(), '0');
    EXPECT_EQ(b.back(), '9');
    EXPECT_EQ(ConfigPort, 1500);
    EXPECT_EQ(ConfigBroadcastAddress, "255.255.255.255");
}

const MacBytes kMac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};

TEST(NetSetFrame, DefaultExample) {
    auto frame = BuildNetSetFrame(kMac, test::DocumentedDefaults(), kDefaultSetCode);
    ASSERT_TRUE(frame);
    // MAC, then the set code as ASCII, then the block, with no header or checksum: 6+6+28 = 40
    // bytes.
    Bytes expected = Hex("00 11 22 33 44 55");
    for (char c : std::string("482913")) expected.push_back(static_cast<std::uint8_t>(c));
    Bytes block = Hex(kDefaultBlockHex);
    expected.insert(expected.end(), block.begin(), block.end());
    EXPECT_EQ(Bytes(frame->begin(), frame->end()), expected);
}

TEST(NetSetFrame, SetCodeIsAValueOfSixCharacters) {
    auto frame = BuildNetSetFrame(kMac, test::DocumentedDefaults(), "000111");
    ASSERT_TRUE(frame);
    EXPECT_EQ(std::string(frame->begin() + kNetSetCodeOffset, frame->begin() + kNetSetParamsOffset),
              "000111");
    // The set code must be exactly six characters; five, seven or none builds no frame.
    for (std::string_view bad : {"12345", "1234567", ""})
        EXPECT_FALSE(BuildNetSetFrame(kMac, test::DocumentedDefaults(), bad)) << bad;
}

TEST(MacBytesFromText, RowTextsToFrameBytes) {
    struct Case {
        const char* text;
        std::optional<MacBytes> mac;
    } cases[] = {
        {"001122334455", kMac},
        {"00 11 22 33 44 55", kMac},
        {"0011", MacBytes{0x00, 0x11, 0, 0, 0, 0}},  // missing bytes stay zero
        {"0011223344556", kMac},                     // an odd last digit is ignored
        {"0011223344ZZ", std::nullopt},
        {"00112233445566", std::nullopt},
    };
    // Hex pairs fill a fixed six-byte array: short text leaves zeros, a lone last digit is
    // dropped, and a non-hex digit or a seventh byte is refused.
    for (const auto& c : cases) EXPECT_EQ(MacBytesFromText(c.text), c.mac) << c.text;
}

TEST(SearchReply, RecognisedByLengthAlone) {
    Bytes r = DefaultReply();
    auto d = DecodeSearchReply(r);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->MacText(), "001122334455");
    EXPECT_EQ(d->VersionText(), "4.13");
    EXPECT_EQ(d->IpText(), "192.168.0.7");
    EXPECT_EQ(d->Params, test::DocumentedDefaults());
    auto again = EncodeSearchReply(*d);
    EXPECT_EQ(Bytes(again.begin(), again.end()), r);

    Bytes id = r;
    // Reply bytes 28-29 are block bytes 21-22, the ID in big-endian order, so 01 02 reads as 258.
    id[28] = 0x01;
    id[29] = 0x02;
    EXPECT_EQ(DecodeSearchReply(id)->Params.ID, 258);

    Bytes longer = r;
    longer.push_back(0);
    EXPECT_FALSE(DecodeSearchReply(longer));
    // Every shorter prefix is refused as well as one extra byte, so a reply is recognised only at
    // exactly 35 bytes.
    for (std::size_t n = 0; n < r.size(); ++n)
        EXPECT_FALSE(DecodeSearchReply(ByteView(r.data(), n))) << n;
    EXPECT_TRUE(DecodeSearchReply(Bytes(35, 0xAB)));  // any content
}

// A set from a reported block writes only what changes: bits the parameter set does not model
// (the top bits of the line byte, the parity type while parity is off) stay as the module had
// them; a field set to the value it has changes nothing.
TEST(PatchParamBlock, ChangesOnlyWhatDiffers) {
    // line and flags replace the reported bytes, edit is the user's change, and the want fields
    // are the expected patched bytes.
    struct Row {
        const char* name;
        std::uint8_t line, flags;  // as reported
        void (*edit)(TModuleParams&);
        std::uint8_t wantLine, wantFlags;
        std::uint16_t wantDePort;
    };
    // Worked bits: clearing bit 0 of 0xC3 gives 0xC2 for 7 data bits, setting bit 3 gives 0xCB for
    // odd parity, clearing bit 3 of 0xDB gives 0xD3, and RS422 adds 0x08 to 0x84 for 0x8C.
    const Row rows[] = {
        {"dest port only, spare bits C0 kept", 0xC3, 0x00,
         [](TModuleParams& p) { p.DePort = 4001; }, 0xC3, 0x00, 4001},
        {"dest port only, parity type 1 kept while parity is off", 0x13, 0x00,
         [](TModuleParams& p) { p.DePort = 4001; }, 0x13, 0x00, 4001},
        {"data bits 7, the rest of the line byte kept", 0xC3, 0x00,
         [](TModuleParams& p) { p.D = 2; }, 0xC2, 0x00, 8234},
        {"parity odd on, top bits kept", 0xC3, 0x00, [](TModuleParams& p) { p.P = 1; }, 0xCB, 0x00,
         8234},
        {"parity off, type bits kept", 0xDB, 0x00, [](TModuleParams& p) { p.P = 0; }, 0xD3, 0x00,
         8234},
        {"one switch, the others kept", 0x03, 0x84, [](TModuleParams& p) { p.RS422 = true; }, 0x03,
         0x8C, 8234},
        {"the value it has: nothing", 0xC3, 0x84, [](TModuleParams& p) { p.D = 3; }, 0xC3, 0x84,
         8234},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Bytes reported = Hex(kDefaultBlockHex);
        ParamBlock block{};
        std::copy(reported.begin(), reported.end(), block.begin());
        block[kBlockLineOffset] = r.line;
        block[kBlockFlagsOffset] = r.flags;
        // want comes from decoding, so it cannot hold the unmodelled bits; only the patch can
        // carry them over from block.
        TModuleParams want = DecodeParamBlock(block);
        r.edit(want);
        const ParamBlock out = PatchParamBlock(block, want);
        EXPECT_EQ(out[kBlockLineOffset], r.wantLine);
        EXPECT_EQ(out[kBlockFlagsOffset], r.wantFlags);
        EXPECT_EQ(DecodeParamBlock(out), want);
        EXPECT_EQ(DecodeParamBlock(out).DePort, r.wantDePort);
        // Every other byte as reported.
        for (std::size_t i = 0; i < kParamBlockLen; ++i)
            if (i != kBlockLineOffset && i != kBlockFlagsOffset && i != kBlockDePortOffset &&
                i != kBlockDePortOffset + 1) {
                EXPECT_EQ(out[i], block[i]) << "byte " << i;
            }
    }
    // The frames built around a block carry it unchanged.
    ParamBlock block{};
    // A single repeated value makes any shift or rewrite of the block inside a frame show up in
    // the comparisons.
    block.fill(0xA5);
    auto net = BuildNetSetFrame(MacBytes{1, 2, 3, 4, 5, 6}, block, "482913");
    ASSERT_TRUE(net);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), net->begin() + kNetSetParamsOffset));
    const ComSetFrame com = BuildComSetFrame(block);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), com.begin() + kComParamsOffset));
    // The serial set sum covers the block from its first byte up to the byte before the checksum.
    EXPECT_EQ(com[kComSetChecksumOffset], Sum8(com, kComParamsOffset, kComSetChecksumOffset - 1));
}

TEST(ComSetFrame, DefaultExample) {
    ComSetFrame frame = BuildComSetFrame(test::DocumentedDefaults());
    // Header 55 BA, the block, then its sum 3D: 31 bytes.
    EXPECT_EQ(Bytes(frame.begin(), frame.end()),
              Hex(std::string("55 BA ") + kDefaultBlockHex + " 3D"));
}

TEST(ComReadReply, HeaderAndChecksum) {
    // The read reply adds a 00 byte after the block, which leaves the sum unchanged, so the
    // checksum at offset 31 is again 3D.
    Bytes ok = Hex(std::string("55 BC ") + kDefaultBlockHex + " 00 3D");
    auto r = ParseComReply(ok);
    EXPECT_EQ(r.outcome, FrameOutcome::Ok);
    EXPECT_EQ(r.Params, test::DocumentedDefaults());
    auto enc = EncodeComReadReply(test::DocumentedDefaults());
    EXPECT_EQ(Bytes(enc.begin(), enc.end()), ok);

    struct Case {
        const char* name;
        std::size_t at;
        std::uint8_t value;
    } bad[] = {
        {"byte 30 changed, checksum not", 30, 0x01},
        {"set header instead of read", 1, 0xBA},
        {"first header byte", 0, 0x56},
        {"checksum", 31, 0x3E},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        Bytes b = ok;
        b[c.at] = c.value;
        // A wrong header and a wrong sum give the same outcome; the caller cannot tell them apart.
        EXPECT_EQ(ParseComReply(b).outcome, FrameOutcome::HeaderOrChecksumError);
    }
    for (std::size_t n = 0; n < ok.size(); ++n)
        EXPECT_EQ(ParseComReply(ByteView(ok.data(), n)).outcome,
                  FrameOutcome::HeaderOrChecksumError)
            << n;
}

TEST(ComAck, OnlyTheSingleK) {
    // Only one 0x4B byte on its own counts as the acknowledgement; repeats, other bytes and empty
    // input do not.
    EXPECT_TRUE(IsComAck(Hex("4B")));
    EXPECT_FALSE(IsComAck(Hex("4B 4B")));
    EXPECT_FALSE(IsComAck(Hex("4C")));
    EXPECT_FALSE(IsComAck(Bytes{}));
}

// Any valid parameter set survives the network and the serial frames unchanged.
TEST(RoundTrip, EveryFrameKeepsTheParameters) {
    // A fixed starting seed makes the random parameter sets the same on every run.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        const TModuleParams p = test::RandomValidParams(seed);

        auto net = BuildNetSetFrame({0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5}, p, "482913");
        ASSERT_TRUE(net);
        EXPECT_EQ(DecodeNetSetFrame(*net)->Params, p);
        auto view = DecodeComSetFrame(BuildComSetFrame(p));
        EXPECT_TRUE(view->HeaderOk && view->ChecksumOk);
        EXPECT_EQ(view->Params, p);
        EXPECT_EQ(ParseComReply(EncodeComReadReply(p, 0x5A)).Params, p);
    }
}

}  // namespace
}  // namespace brenik
