/*
 * Converts the module parameter set to and from its 28-byte block. EncodeParamBlock writes every
 * byte from the values and DecodeParamBlock reads them back. PatchParamBlock uses both: it decodes
 * the reported block, encodes the wanted values, and copies over only the fields and bits that
 * differ.
 */
#include "protocol/params.h"

#include <algorithm>

namespace brenik {

// Index 0 is ConnSendId and index 7 is RFC2217; SetFlags reads the same order, so the two
// round-trip.
Flags TModuleParams::GetFlags() const {
    return {ConnSendId, DataWithId, RS485, RS422, Reset, Link, Index, RFC2217};
}

void TModuleParams::SetFlags(const Flags& f) {
    ConnSendId = f[0];
    DataWithId = f[1];
    RS485 = f[2];
    RS422 = f[3];
    Reset = f[4];
    Link = f[5];
    Index = f[6];
    RFC2217 = f[7];
}

ParamBlock EncodeParamBlock(const TModuleParams& p) {
    ParamBlock b{};
    auto putIp = [&b](std::size_t at, const IpField& f) {
        for (std::size_t i = 0; i < f.size(); ++i) b[at + i] = f[i];
    };
    putIp(kBlockDeIpOffset, p.DeIP);
    PutU16LE(&b[kBlockDePortOffset], p.DePort);
    putIp(kBlockModuleIpOffset, p.ModuleIP);
    PutU16LE(&b[kBlockModulePortOffset], p.ModulePort);
    putIp(kBlockGatewayOffset, p.Gateway);
    b[kBlockWorkModeOffset] = p.ModuleWork;
    // The rate is cut to the three stored bytes, so 16777216 is written as 0.
    PutU24LE(&b[kBlockBaudRateOffset], p.BaudRate & 0xFFFFFFu);
    // A parity, data and stop combination that EncodeLineByte refuses is written as line byte 0
    // instead of failing the block.
    b[kBlockLineOffset] = EncodeLineByte(p.P, p.D, p.S).value_or(0);
    PutU16BE(&b[kBlockIdOffset], p.ID);
    b[kBlockFlagsOffset] = EncodeFlags(p.GetFlags());
    putIp(kBlockMaskOffset, p.Mask);
    return b;
}

ParamBlock PatchParamBlock(const ParamBlock& reported, const TModuleParams& want) {
    // Comparing decoded values, not raw bytes, means an unchanged field keeps the module's exact
    // bytes.
    const TModuleParams was = DecodeParamBlock(reported);
    const ParamBlock all = EncodeParamBlock(want);
    ParamBlock b = reported;
    auto take = [&](std::size_t at, std::size_t len) {
        std::copy_n(all.begin() + static_cast<std::ptrdiff_t>(at), len,
                    b.begin() + static_cast<std::ptrdiff_t>(at));
    };
    if (want.DeIP != was.DeIP) take(kBlockDeIpOffset, 4);
    if (want.DePort != was.DePort) take(kBlockDePortOffset, 2);
    if (want.ModuleIP != was.ModuleIP) take(kBlockModuleIpOffset, 4);
    if (want.ModulePort != was.ModulePort) take(kBlockModulePortOffset, 2);
    if (want.Gateway != was.Gateway) take(kBlockGatewayOffset, 4);
    if (want.ModuleWork != was.ModuleWork) take(kBlockWorkModeOffset, 1);
    if (want.BaudRate != was.BaudRate) take(kBlockBaudRateOffset, 3);
    if (want.ID != was.ID) take(kBlockIdOffset, 2);
    if (want.Mask != was.Mask) take(kBlockMaskOffset, 4);
    // The line byte bit by bit: data bits 0-1, stop bit 2, parity on 3, parity type 4-5.
    std::uint8_t& line = b[kBlockLineOffset];
    // Example: D=2 on line byte 0x3B keeps bits 2-7 and gives 0x3A.
    if (want.D != was.D) line = static_cast<std::uint8_t>((line & ~0x03u) | (want.D & 0x03u));
    if (want.S != was.S) line = static_cast<std::uint8_t>((line & ~0x04u) | ((want.S & 1u) << 2));
    if (want.P != was.P) {
        // Turning parity off clears only bit 3 and keeps the type bits; turning it on writes P-1
        // into bits 4-5, so P=2 sets 0x18.
        if (want.P == 0)
            line = static_cast<std::uint8_t>(line & ~0x08u);
        else
            line =
                static_cast<std::uint8_t>((line & ~0x38u) | 0x08u | (((want.P - 1u) & 0x03u) << 4));
    }
    // The switches bit by bit.
    const Flags from = was.GetFlags(), to = want.GetFlags();
    // Each differing switch sets or clears only its own bit i; all other bits stay as the module
    // had them.
    for (unsigned i = 0; i < 8; ++i)
        if (from[i] != to[i])
            b[kBlockFlagsOffset] = static_cast<std::uint8_t>(
                to[i] ? (b[kBlockFlagsOffset] | (1u << i)) : (b[kBlockFlagsOffset] & ~(1u << i)));
    return b;
}

// There is no length check here: fewer than 28 bytes is out of range.
TModuleParams DecodeParamBlock(ByteView b) {
    TModuleParams p;
    p.DeIP = IpFieldAt(b, kBlockDeIpOffset);
    p.DePort = GetU16LE(&b[kBlockDePortOffset]);
    p.ModuleIP = IpFieldAt(b, kBlockModuleIpOffset);
    p.ModulePort = GetU16LE(&b[kBlockModulePortOffset]);
    p.Gateway = IpFieldAt(b, kBlockGatewayOffset);
    p.ModuleWork = b[kBlockWorkModeOffset];
    p.BaudRate = GetU24LE(&b[kBlockBaudRateOffset]);
    LineSettings ls = DecodeLineByte(b[kBlockLineOffset]);
    p.P = static_cast<std::uint8_t>(ls.P);
    p.D = static_cast<std::uint8_t>(ls.D);
    p.S = static_cast<std::uint8_t>(ls.S);
    p.ID = GetU16BE(&b[kBlockIdOffset]);
    p.SetFlags(DecodeFlags(b[kBlockFlagsOffset]));
    p.Mask = IpFieldAt(b, kBlockMaskOffset);
    return p;
}

}  // namespace brenik
