#include <gtest/gtest.h>

#include <functional>

#include "protocol/frames.h"
#include "tests/protocol/test_util.h"

namespace brenik {
namespace {

using test::Hex;

const char* kDefaultBlockHex =
    "C9 00 A8 C0 2A 20 07 00 A8 C0 8C 4E C9 00 A8 C0 01 00 C2 01 03 00 00 84 00 FF FF FF";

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

TEST(NetSetFrame, DefaultExample) {
    auto r = BuildNetSetFrame("001122334455", LoadDefaultParams());
    ASSERT_TRUE(r.ok());
    Bytes expected = Hex("00 11 22 33 44 55");
    for (char c : std::string("482913")) expected.push_back(static_cast<std::uint8_t>(c));
    Bytes block = Hex(kDefaultBlockHex);
    expected.insert(expected.end(), block.begin(), block.end());
    EXPECT_EQ(Bytes(r.frame.begin(), r.frame.end()), expected);
}

TEST(NetSetFrame, SetCodeIsAValue) {
    auto r = BuildNetSetFrame("001122334455", LoadDefaultParams(), "000111");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(std::string(r.frame.begin() + 6, r.frame.begin() + 12), "000111");
    EXPECT_FALSE(BuildNetSetFrame("001122334455", LoadDefaultParams(), "12345").ok());
}

TEST(NetSetFrame, FailuresGiveNoFrame) {
    struct Case {
        const char* name;
        const char* mac;
        std::function<void(ParamForm&)> edit;
    } cases[] = {
        {"empty id (network keeps it empty)", "001122334455", [](ParamForm& f) { f.ID = ""; }},
        {"dest ip 256", "001122334455", [](ParamForm& f) { f.DeIP = "192.168.0.256"; }},
        {"port text", "001122334455", [](ParamForm& f) { f.DePort = "x"; }},
        {"mac not hex", "0011223344ZZ", [](ParamForm&) {}},
        {"mac too long", "00112233445566", [](ParamForm&) {}},
        {"no work mode", "001122334455", [](ParamForm& f) { f.ModuleWork = kNoItem; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParamForm f = LoadDefaultParams();
        c.edit(f);
        auto r = BuildNetSetFrame(c.mac, f);
        EXPECT_EQ(r.outcome, FrameOutcome::ParamFailure);
        EXPECT_EQ(r.frame, NetSetFrame{});
    }
}

TEST(NetSetFrame, TrailingDotBuildsSameBytes) {
    ParamForm a = LoadDefaultParams();
    ParamForm b = a;
    b.DeIP = "192.168.0.7.";
    a.DeIP = "192.168.0.7";
    EXPECT_EQ(BuildNetSetFrame("001122334455", a).frame, BuildNetSetFrame("001122334455", b).frame);
}

TEST(SearchReply, RecognisedByLengthAlone) {
    Bytes r = DefaultReply();
    auto d = DecodeSearchReply(r);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->MacText(), "001122334455");
    EXPECT_EQ(d->VersionText(), "4.13");
    EXPECT_EQ(d->IpText(), "192.168.0.7");
    EXPECT_EQ(d->Params, DefaultModuleParams());
    auto again = EncodeSearchReply(*d);
    EXPECT_EQ(Bytes(again.begin(), again.end()), r);

    Bytes id = r;
    id[28] = 0x01;
    id[29] = 0x02;
    EXPECT_EQ(DecodeSearchReply(id)->Params.ID, 258);

    Bytes longer = r;
    longer.push_back(0);
    EXPECT_FALSE(DecodeSearchReply(longer));
    for (std::size_t n = 0; n < r.size(); ++n)
        EXPECT_FALSE(DecodeSearchReply(ByteView(r.data(), n))) << n;
    EXPECT_TRUE(DecodeSearchReply(Bytes(35, 0xAB)));  // any content
}

TEST(ComSetFrame, DefaultExampleAndEmptyId) {
    ParamForm f = LoadDefaultParams();
    auto r = BuildComSetFrame(f);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(Bytes(r.frame.begin(), r.frame.end()),
              Hex(std::string("55 BA ") + kDefaultBlockHex + " 3D"));

    f.ID = "";
    r = BuildComSetFrame(f);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(f.ID, "0");  // the user sees the control change
    EXPECT_EQ(r.frame[23], 0);
    EXPECT_EQ(r.frame[24], 0);

    f.BaudRate = "16777216";
    r = BuildComSetFrame(f);
    EXPECT_EQ(r.outcome, FrameOutcome::ParamFailure);
    EXPECT_EQ(r.frame, ComSetFrame{});
}

TEST(ComReadReply, HeaderAndChecksum) {
    Bytes ok = Hex(std::string("55 BC ") + kDefaultBlockHex + " 00 3D");
    auto r = ParseComReply(ok);
    EXPECT_EQ(r.outcome, FrameOutcome::Ok);
    EXPECT_EQ(r.Params, DefaultModuleParams());
    auto enc = EncodeComReadReply(DefaultModuleParams());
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
        EXPECT_EQ(ParseComReply(b).outcome, FrameOutcome::HeaderOrChecksumError);
    }
    for (std::size_t n = 0; n < ok.size(); ++n)
        EXPECT_EQ(ParseComReply(ByteView(ok.data(), n)).outcome,
                  FrameOutcome::HeaderOrChecksumError)
            << n;
}

TEST(ComAck, OnlyTheSingleK) {
    EXPECT_TRUE(IsComAck(Hex("4B")));
    EXPECT_FALSE(IsComAck(Hex("4B 4B")));
    EXPECT_FALSE(IsComAck(Hex("4C")));
    EXPECT_FALSE(IsComAck(Bytes{}));
}

// Any valid parameter set survives the network and the serial frames unchanged.
TEST(RoundTrip, EveryFrameKeepsTheParameters) {
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int i = 0; i < 2000; ++i) {
        TModuleParams p;
        for (auto* ip : {&p.DeIP, &p.ModuleIP, &p.Gateway, &p.Mask})
            for (auto& b : *ip) b = static_cast<std::uint8_t>(next());
        p.DePort = static_cast<std::uint16_t>(next());
        p.ModulePort = static_cast<std::uint16_t>(next());
        p.ModuleWork = static_cast<std::uint8_t>(next() % 4);
        p.BaudRate = next() & 0xFFFFFF;
        p.P = static_cast<std::uint8_t>(next() % 5);
        p.D = static_cast<std::uint8_t>(next() % 4);
        p.S = static_cast<std::uint8_t>(next() % 2);
        p.ID = static_cast<std::uint16_t>(next());
        p.SetFlags(DecodeFlags(static_cast<std::uint8_t>(next())));

        ParamForm form = ShowParams(p);
        auto net = BuildNetSetFrame("A0B1C2D3E4F5", form);
        ASSERT_TRUE(net.ok());
        EXPECT_EQ(DecodeNetSetFrame(net.frame)->Params, p);
        auto com = BuildComSetFrame(form);
        ASSERT_TRUE(com.ok());
        auto view = DecodeComSetFrame(com.frame);
        EXPECT_TRUE(view->HeaderOk && view->ChecksumOk);
        EXPECT_EQ(view->Params, p);
        EXPECT_EQ(ParseComReply(EncodeComReadReply(p, 0x5A)).Params, p);
        EXPECT_EQ(*ReadParamsFromControls(ShowParams(p)), p);
    }
}

}  // namespace
}  // namespace brenik
