#include "protocol/frames.h"

#include <algorithm>

namespace brenik {

namespace {

bool ValidSetCode(std::string_view code) {
    return code.size() == 6;
}

}  // namespace

BuildResult<NetSetFrame> BuildNetSetFrame(std::string_view macText, const ParamForm& form,
                                          std::string_view setCode) {
    BuildResult<NetSetFrame> r;
    auto mac = MacTextToBytes(macText);
    if (!mac || mac->size() > 6 || !ValidSetCode(setCode)) return r;
    auto params = ReadParamsFromControls(form);
    if (!params) return r;
    NetSetFrame f{};
    std::copy(mac->begin(), mac->end(), f.begin());
    std::copy(setCode.begin(), setCode.end(), f.begin() + 6);
    ParamBlock block = EncodeParamBlock(*params);
    std::copy(block.begin(), block.end(), f.begin() + 12);
    r.outcome = FrameOutcome::Ok;
    r.frame = f;
    return r;
}

Bytes SearchRequestBytes() {
    return Bytes(SearchText.begin(), SearchText.end());
}

bool IsSearchReply(ByteView d) {
    return d.size() == kSearchReplyLen;
}

std::string SearchReply::MacText() const {
    return MacBytesToText(Mac);
}
std::string SearchReply::VersionText() const {
    return VersionToText(Version);
}
std::string SearchReply::IpText() const {
    return IpBytesToText(Params.ModuleIP);
}

std::optional<SearchReply> DecodeSearchReply(ByteView d) {
    if (!IsSearchReply(d)) return std::nullopt;
    SearchReply r;
    std::copy(d.begin(), d.begin() + 6, r.Mac.begin());
    r.Version = d[6];
    r.Params = DecodeParamBlock(d.subspan(7, kParamBlockLen));
    return r;
}

std::array<std::uint8_t, kSearchReplyLen> EncodeSearchReply(const SearchReply& reply) {
    std::array<std::uint8_t, kSearchReplyLen> out{};
    std::copy(reply.Mac.begin(), reply.Mac.end(), out.begin());
    out[6] = reply.Version;
    ParamBlock block = EncodeParamBlock(reply.Params);
    std::copy(block.begin(), block.end(), out.begin() + 7);
    return out;
}

std::optional<NetSetFrameView> DecodeNetSetFrame(ByteView f) {
    if (f.size() != kNetSetFrameLen) return std::nullopt;
    NetSetFrameView v;
    std::copy(f.begin(), f.begin() + 6, v.Mac.begin());
    v.SetCode.assign(f.begin() + 6, f.begin() + 12);
    v.Params = DecodeParamBlock(f.subspan(12, kParamBlockLen));
    return v;
}

BuildResult<ComSetFrame> BuildComSetFrame(ParamForm& form) {
    if (form.ID.empty()) form.ID = "0";
    BuildResult<ComSetFrame> r;
    auto params = ReadParamsFromControls(form);
    if (!params) return r;
    r.outcome = FrameOutcome::Ok;
    r.frame = EncodeComSetFrame(*params);
    return r;
}

ComSetFrame EncodeComSetFrame(const TModuleParams& p) {
    ComSetFrame f{};
    f[0] = kComHeader;
    f[1] = kComSetCode;
    ParamBlock block = EncodeParamBlock(p);
    std::copy(block.begin(), block.end(), f.begin() + 2);
    f[30] = Sum8(f, 2, 29);
    return f;
}

ComReadReply ParseComReply(ByteView d) {
    ComReadReply r;
    if (d.size() != kComReadReplyLen || d[0] != kComHeader || d[1] != kComReadCode ||
        Sum8(d, 2, 30) != d[31])
        return r;
    r.outcome = FrameOutcome::Ok;
    r.Params = DecodeParamBlock(d.subspan(2, kParamBlockLen));
    r.Byte30 = d[30];
    return r;
}

std::array<std::uint8_t, kComReadReplyLen> EncodeComReadReply(const TModuleParams& p,
                                                              std::uint8_t byte30) {
    std::array<std::uint8_t, kComReadReplyLen> out{};
    out[0] = kComHeader;
    out[1] = kComReadCode;
    ParamBlock block = EncodeParamBlock(p);
    std::copy(block.begin(), block.end(), out.begin() + 2);
    out[30] = byte30;
    out[31] = Sum8(out, 2, 30);
    return out;
}

std::optional<ComSetFrameView> DecodeComSetFrame(ByteView f) {
    if (f.size() != kComSetFrameLen) return std::nullopt;
    ComSetFrameView v;
    v.HeaderOk = f[0] == kComHeader && f[1] == kComSetCode;
    v.ChecksumOk = Sum8(f, 2, 29) == f[30];
    v.Params = DecodeParamBlock(f.subspan(2, kParamBlockLen));
    return v;
}

bool IsComAck(ByteView block) {
    return block.size() == 1 && block[0] == kComAck;
}

}  // namespace brenik
