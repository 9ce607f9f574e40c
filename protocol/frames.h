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

// Outcome of a build or parse, so that the caller writes exactly one text.
enum class FrameOutcome {
    Ok,                     // frame built / reply accepted and decoded
    ParamFailure,           // a form value does not convert (lang_Ts_ParamDealFailure)
    HeaderOrChecksumError,  // serial reply refused (lang_DataHeadOrChkErr)
};

template <typename Frame>
struct BuildResult {
    FrameOutcome outcome = FrameOutcome::ParamFailure;
    Frame frame{};  // all zero unless outcome is Ok
    bool ok() const { return outcome == FrameOutcome::Ok; }
};

// Network set frame for the module with `macText` (12 hex digits from the device list).
// An empty ID text fails here; the set code must be exactly six characters.
BuildResult<NetSetFrame> BuildNetSetFrame(std::string_view macText, const ParamForm& form,
                                          std::string_view setCode = kDefaultSetCode);

// The request as bytes.
Bytes SearchRequestBytes();

bool IsSearchReply(ByteView datagram);  // exactly 35 bytes
struct SearchReply {
    std::array<std::uint8_t, 6> Mac{};
    std::uint8_t Version = 0;
    TModuleParams Params;
    std::string MacText() const;
    std::string VersionText() const;
    std::string IpText() const;  // the module IP, the row caption
};
std::optional<SearchReply> DecodeSearchReply(ByteView datagram);
// The reply a module with these values sends (used by the simulator and tests).
std::array<std::uint8_t, kSearchReplyLen> EncodeSearchReply(const SearchReply& reply);

// A 40-byte set frame taken apart (simulator, `brenikctl decode`).
struct NetSetFrameView {
    std::array<std::uint8_t, 6> Mac{};
    std::string SetCode;
    TModuleParams Params;
};
std::optional<NetSetFrameView> DecodeNetSetFrame(ByteView frame);

// Serial set frame. An empty ID text is first replaced by "0" in `form`, as the user sees it.
BuildResult<ComSetFrame> BuildComSetFrame(ParamForm& form);
ComSetFrame EncodeComSetFrame(const TModuleParams& p);

struct ComReadReply {
    FrameOutcome outcome = FrameOutcome::HeaderOrChecksumError;
    TModuleParams Params;  // valid only when outcome is Ok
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
