/*
 * Builds the data-stream texts: a header line from the table, then the endpoint line, then the hex
 * bytes, joined by CR LF. The sent datagram pairs the local address with ConfigBroadcastAddress
 * and the received one pairs it with the peer. The serial texts have no endpoint line.
 */
#include "present/texts.h"

#include "protocol/frames.h"

namespace brenik {

namespace {
constexpr std::string_view kRightArrow = "\u2192";
constexpr std::string_view kLeftArrow = "\u2190";
constexpr std::string_view kCrLf = "\r\n";
}  // namespace

// Only the header is looked up in the table; the arrow and the addresses are never translated.
std::string UdpSendText(const Texts& texts, std::string_view localIp, std::string_view hexText) {
    std::string s = texts("lang_Ts_UdpBroadcast");
    s += kCrLf;
    s += localIp;
    s += kRightArrow;
    s += ConfigBroadcastAddress;
    s += kCrLf;
    s += hexText;
    return s;
}

std::string UdpReceiveText(const Texts& texts, std::string_view localIp, std::string_view peerIp,
                           std::string_view hexText) {
    std::string s = texts("lang_Ts_UdpReceive");
    s += kCrLf;
    s += localIp;
    s += kLeftArrow;
    s += peerIp;
    s += kCrLf;
    s += hexText;
    return s;
}

std::string ComSendText(const Texts& texts, ByteView block) {
    return texts("lang_Ts_ComSend") + std::string(kCrLf) + BytesToHexText(block);
}

std::string ComReceiveText(const Texts& texts, ByteView block) {
    return texts("lang_Ts_ComReceive") + std::string(kCrLf) + BytesToHexText(block);
}

}  // namespace brenik
