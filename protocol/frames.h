// The frames of the configuration protocol: search request and reply and set frame over UDP,
// read request, read reply, set frame and acknowledgement over the serial line.
// Builders and parsers are pure and report which outcome happened; the callers show the text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/encoding.h"
#include "protocol/params.h"

namespace brenik {

inline constexpr std::string_view ConfigBroadcastAddress = "255.255.255.255";
inline constexpr std::uint16_t ConfigPort = 1500;
inline constexpr std::string_view SearchText = "0123456789012345678901234567890123456789";
// Factory value of the set code; the program reads the one in use from the settings file.
inline constexpr std::string_view kDefaultSetCode = "482913";
// A set code as modules take it and as the tools accept it.
inline constexpr const char* kSetCodeRule = "six printable ASCII characters, no blanks";
constexpr bool IsSetCode(std::string_view code) {
    if (code.size() != kDefaultSetCode.size()) return false;
    for (char c : code)
        if (c <= ' ' || c >= 0x7F) return false;
    return true;
}

inline constexpr std::size_t kSearchRequestLen = 40;
inline constexpr std::size_t kSearchReplyLen = 35;
inline constexpr std::size_t kNetSetFrameLen = 40;
inline constexpr std::size_t kComReadReplyLen = 32;
inline constexpr std::size_t kComSetFrameLen = 31;
inline constexpr std::array<std::uint8_t, 2> kComReadRequest = {0x55, 0xBC};
inline constexpr std::uint8_t kComHeader = 0x55;
inline constexpr std::uint8_t kComReadCode = 0xBC;
inline constexpr std::uint8_t kComSetCode = 0xBA;
inline constexpr std::uint8_t kComAck = 0x4B;  // "K"

using NetSetFrame = std::array<std::uint8_t, kNetSetFrameLen>;
using ComSetFrame = std::array<std::uint8_t, kComSetFrameLen>;

// Outcome of a parse (and, for callers that report it, of a form that did not convert), so
// that the caller writes exactly one text.
enum class FrameOutcome {
    Ok,                     // reply accepted and decoded
    ParamFailure,           // a form value does not convert (lang_Ts_ParamDealFailure)
    HeaderOrChecksumError,  // serial reply refused (lang_DataHeadOrChkErr)
};

// Where the parts stand in the frames.
inline constexpr std::size_t kNetSetMacOffset = 0;
inline constexpr std::size_t kNetSetCodeOffset = 6;
inline constexpr std::size_t kSetCodeLen = 6;
inline constexpr std::size_t kNetSetParamsOffset = 12;
inline constexpr std::size_t kSearchReplyMacOffset = 0;
inline constexpr std::size_t kSearchReplyVersionOffset = 6;
inline constexpr std::size_t kSearchReplyParamsOffset = 7;
inline constexpr std::size_t kComHeaderOffset = 0;
inline constexpr std::size_t kComCodeOffset = 1;
inline constexpr std::size_t kComParamsOffset = 2;
inline constexpr std::size_t kComSetChecksumOffset = 30;  // sum of bytes 2..29
inline constexpr std::size_t kComReadByte30Offset = 30;
inline constexpr std::size_t kComReadChecksumOffset = 31;  // sum of bytes 2..30

// The MAC of a device-list row (hex text, spaces ignored) as the set frame carries it: at
// most six bytes, missing ones zero. nullopt for a non-hex digit or more than six bytes.
std::optional<MacBytes> MacBytesFromText(std::string_view macText);

// Network set frame: MAC, set code, parameter block. nullopt only when the set code is not
// exactly six characters.
std::optional<NetSetFrame> BuildNetSetFrame(const MacBytes& mac, const TModuleParams& params,
                                            std::string_view setCode);
// The same around a parameter block as it is (PatchParamBlock).
std::optional<NetSetFrame> BuildNetSetFrame(const MacBytes& mac, const ParamBlock& block,
                                            std::string_view setCode);

// The request as bytes.
Bytes SearchRequestBytes();

bool IsSearchReply(ByteView datagram);  // exactly 35 bytes
struct SearchReply {
    MacBytes Mac{};
    std::uint8_t Version = 0;
    TModuleParams Params;
    ParamBlock Block{};  // the parameter block as received (decoded into Params)
    std::string MacText() const;
    std::string VersionText() const;
    std::string IpText() const;  // the module IP, the row caption
};
std::optional<SearchReply> DecodeSearchReply(ByteView datagram);
// The reply a module with these values sends (used by the simulator and tests).
std::array<std::uint8_t, kSearchReplyLen> EncodeSearchReply(const SearchReply& reply);

// A 40-byte set frame taken apart (simulator, `brenikctl decode`).
struct NetSetFrameView {
    MacBytes Mac{};
    std::string SetCode;
    TModuleParams Params;
};
std::optional<NetSetFrameView> DecodeNetSetFrame(ByteView frame);

// Serial set frame: header 55 BA, parameter block, checksum.
ComSetFrame BuildComSetFrame(const TModuleParams& params);
ComSetFrame BuildComSetFrame(const ParamBlock& block);

struct ComReadReply {
    FrameOutcome outcome = FrameOutcome::HeaderOrChecksumError;
    TModuleParams Params;  // valid only when outcome is Ok
    ParamBlock Block{};    // the block as received, with Ok
    std::uint8_t Byte30 = 0;
};
// Checks header 55 BC and the checksum of bytes 2..30 in byte 31; `reply` must be 32 bytes.
ComReadReply ParseComReply(ByteView reply);
std::array<std::uint8_t, kComReadReplyLen> EncodeComReadReply(const TModuleParams& p,
                                                              std::uint8_t byte30 = 0);

struct ComSetFrameView {
    bool HeaderOk = false;
    bool ChecksumOk = false;
    TModuleParams Params;
};
std::optional<ComSetFrameView> DecodeComSetFrame(ByteView frame);  // 31 bytes only

bool IsComAck(ByteView block);  // exactly the one byte 0x4B

}  // namespace brenik
