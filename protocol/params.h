// The module parameter set as a value, and its 28-byte block as the frames carry it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "protocol/encoding.h"

namespace brenik {

using MacBytes = std::array<std::uint8_t, 6>;

struct TModuleParams {
    IpField DeIP{};
    std::uint16_t DePort = 0;
    IpField ModuleIP{};
    std::uint16_t ModulePort = 0;
    IpField Gateway{};
    std::uint8_t ModuleWork = 0;  // 0..3 when valid; a decoded reply may carry any byte
    std::uint32_t BaudRate = 0;   // 0..16777215
    std::uint8_t P = 0, D = 3, S = 0;
    std::uint16_t ID = 0;
    bool ConnSendId = false, DataWithId = false, RS485 = false, RS422 = false;
    bool Reset = false, Link = false, Index = false, RFC2217 = false;
    IpField Mask{};

    Flags GetFlags() const;
    void SetFlags(const Flags& f);
    bool operator==(const TModuleParams&) const = default;
};

// Where each value stands in the parameter block. Ports are little-endian, the ID big-endian,
// the baud rate three bytes little-endian; parity, data and stop bits share the line byte and
// the eight switches the flags byte (bit 0 ConnSendId .. bit 7 RFC2217).
inline constexpr std::size_t kBlockDeIpOffset = 0;
inline constexpr std::size_t kBlockDePortOffset = 4;
inline constexpr std::size_t kBlockModuleIpOffset = 6;
inline constexpr std::size_t kBlockModulePortOffset = 10;
inline constexpr std::size_t kBlockGatewayOffset = 12;
inline constexpr std::size_t kBlockWorkModeOffset = 16;
inline constexpr std::size_t kBlockBaudRateOffset = 17;
inline constexpr std::size_t kBlockLineOffset = 20;
inline constexpr std::size_t kBlockIdOffset = 21;
inline constexpr std::size_t kBlockFlagsOffset = 23;
inline constexpr std::size_t kBlockMaskOffset = 24;
inline constexpr std::size_t kParamBlockLen = 28;

using ParamBlock = std::array<std::uint8_t, kParamBlockLen>;

ParamBlock EncodeParamBlock(const TModuleParams& p);
// The block a module reported with the values of `want` that differ from what it decodes to
// written in, and nothing else: bytes and bits the parameter set does not model (the top bits
// of the line byte, the parity type bits while parity is off) stay as the module had them.
ParamBlock PatchParamBlock(const ParamBlock& reported, const TModuleParams& want);
// `block` must hold at least kParamBlockLen bytes; only those are read.
TModuleParams DecodeParamBlock(ByteView block);

}  // namespace brenik
