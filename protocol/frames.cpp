/*
 * Assembles and parses the configuration frames at fixed offsets: the network set frame (MAC, set
 * code, parameter block), the search reply, and the serial set frame and read reply, which add a
 * header byte, a code byte and a one-byte sum over the parameter area. Builders start from a
 * zero-filled array; parsers check the length first.
 */
#include "protocol/frames.h"

#include <algorithm>

namespace brenik {

namespace {

// The frame must have room for the whole block after at; nothing here checks it.
template <typename Frame>
void PutBlock(Frame& frame, std::size_t at, const TModuleParams& p) {
    ParamBlock block = EncodeParamBlock(p);
    std::copy(block.begin(), block.end(), frame.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

// A text decoding to fewer bytes than MacBytes leaves the rest zero; more bytes, or a bad hex
// pair, give nullopt.
std::optional<MacBytes> MacBytesFromText(std::string_view macText) {
    auto bytes = MacTextToBytes(macText);
    if (!bytes || bytes->size() > MacBytes{}.size()) return std::nullopt;
    MacBytes mac{};
    std::copy(bytes->begin(), bytes->end(), mac.begin());
    return mac;
}

std::optional<NetSetFrame> BuildNetSetFrame(const MacBytes& mac, const TModuleParams& params,
                                            std::string_view setCode) {
    // Any set code length other than kSetCodeLen yields no frame rather than a padded or cut code.
    if (setCode.size() != kSetCodeLen) return std::nullopt;
    NetSetFrame f{};
    std::copy(mac.begin(), mac.end(), f.begin() + kNetSetMacOffset);
    std::copy(setCode.begin(), setCode.end(), f.begin() + kNetSetCodeOffset);
    PutBlock(f, kNetSetParamsOffset, params);
    return f;
}

std::optional<NetSetFrame> BuildNetSetFrame(const MacBytes& mac, const ParamBlock& block,
                                            std::string_view setCode) {
    // Reuses the other overload for the MAC, set code and length check with default parameters,
    // then overwrites the parameter area with the caller's raw block so its bytes go out
    // unchanged.
    auto f = BuildNetSetFrame(mac, TModuleParams{}, setCode);
    if (f) std::copy(block.begin(), block.end(), f->begin() + kNetSetParamsOffset);
    return f;
}

Bytes SearchRequestBytes() {
    return Bytes(SearchText.begin(), SearchText.end());
}

// Only the length is checked; the content is not validated.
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

// Both the decoded Params and a raw copy in Block are kept, so the received bytes stay available
// unchanged next to their decoded form.
std::optional<SearchReply> DecodeSearchReply(ByteView d) {
    if (!IsSearchReply(d)) return std::nullopt;
    SearchReply r;
    std::copy_n(d.begin() + kSearchReplyMacOffset, r.Mac.size(), r.Mac.begin());
    r.Version = d[kSearchReplyVersionOffset];
    r.Params = DecodeParamBlock(d.subspan(kSearchReplyParamsOffset, kParamBlockLen));
    std::copy_n(d.begin() + kSearchReplyParamsOffset, kParamBlockLen, r.Block.begin());
    return r;
}

std::array<std::uint8_t, kSearchReplyLen> EncodeSearchReply(const SearchReply& reply) {
    std::array<std::uint8_t, kSearchReplyLen> out{};
    std::copy(reply.Mac.begin(), reply.Mac.end(), out.begin() + kSearchReplyMacOffset);
    out[kSearchReplyVersionOffset] = reply.Version;
    PutBlock(out, kSearchReplyParamsOffset, reply.Params);
    return out;
}

std::optional<NetSetFrameView> DecodeNetSetFrame(ByteView f) {
    if (f.size() != kNetSetFrameLen) return std::nullopt;
    NetSetFrameView v;
    std::copy_n(f.begin() + kNetSetMacOffset, v.Mac.size(), v.Mac.begin());
    v.SetCode.assign(f.begin() + kNetSetCodeOffset, f.begin() + kNetSetCodeOffset + kSetCodeLen);
    v.Params = DecodeParamBlock(f.subspan(kNetSetParamsOffset, kParamBlockLen));
    return v;
}

ComSetFrame BuildComSetFrame(const TModuleParams& params) {
    ComSetFrame f{};
    f[kComHeaderOffset] = kComHeader;
    f[kComCodeOffset] = kComSetCode;
    PutBlock(f, kComParamsOffset, params);
    // The sum covers the first parameter byte up to the byte before the checksum; header and code
    // are excluded.
    f[kComSetChecksumOffset] = Sum8(f, kComParamsOffset, kComSetChecksumOffset - 1);
    return f;
}

ComSetFrame BuildComSetFrame(const ParamBlock& block) {
    ComSetFrame f{};
    f[kComHeaderOffset] = kComHeader;
    f[kComCodeOffset] = kComSetCode;
    std::copy(block.begin(), block.end(), f.begin() + kComParamsOffset);
    f[kComSetChecksumOffset] = Sum8(f, kComParamsOffset, kComSetChecksumOffset - 1);
    return f;
}

// Any mismatch of length, header, code or sum returns r with its default outcome and no
// parameters; only a fully matching reply is marked Ok.
ComReadReply ParseComReply(ByteView d) {
    ComReadReply r;
    if (d.size() != kComReadReplyLen || d[kComHeaderOffset] != kComHeader ||
        d[kComCodeOffset] != kComReadCode ||
        Sum8(d, kComParamsOffset, kComReadChecksumOffset - 1) != d[kComReadChecksumOffset])
        return r;
    r.outcome = FrameOutcome::Ok;
    r.Params = DecodeParamBlock(d.subspan(kComParamsOffset, kParamBlockLen));
    std::copy_n(d.begin() + kComParamsOffset, kParamBlockLen, r.Block.begin());
    r.Byte30 = d[kComReadByte30Offset];
    return r;
}

std::array<std::uint8_t, kComReadReplyLen> EncodeComReadReply(const TModuleParams& p,
                                                              std::uint8_t byte30) {
    std::array<std::uint8_t, kComReadReplyLen> out{};
    out[kComHeaderOffset] = kComHeader;
    out[kComCodeOffset] = kComReadCode;
    PutBlock(out, kComParamsOffset, p);
    out[kComReadByte30Offset] = byte30;
    out[kComReadChecksumOffset] = Sum8(out, kComParamsOffset, kComReadChecksumOffset - 1);
    return out;
}

// Unlike ParseComReply, a bad header or sum is only flagged and the parameters are still decoded;
// only a wrong length gives nullopt.
std::optional<ComSetFrameView> DecodeComSetFrame(ByteView f) {
    if (f.size() != kComSetFrameLen) return std::nullopt;
    ComSetFrameView v;
    v.HeaderOk = f[kComHeaderOffset] == kComHeader && f[kComCodeOffset] == kComSetCode;
    v.ChecksumOk = Sum8(f, kComParamsOffset, kComSetChecksumOffset - 1) == f[kComSetChecksumOffset];
    v.Params = DecodeParamBlock(f.subspan(kComParamsOffset, kParamBlockLen));
    return v;
}

// An acknowledgement arriving together with other bytes in one block is not recognized.
bool IsComAck(ByteView block) {
    return block.size() == 1 && block[0] == kComAck;
}

}  // namespace brenik
