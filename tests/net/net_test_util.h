// Shared pieces of the net tests: the English built-in texts, the presenter and its network
// session over in-memory views, and reply datagrams.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "core/event_loop.h"
#include "lang/lang.h"
#include "present/main_presenter.h"
#include "tests/support/memory_controls.h"
#include "tests/support/memory_views.h"
#include "tests/support/presenter_rig.h"

namespace brenik::test {

inline const std::string kSearchHex =
    "30 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39 "
    "30 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39 ";

// The English texts the views must show (written out, not looked up).
inline std::string SendText(const std::string& local, const std::string& hex) {
    return "\xE3\x80\x90UDP Broadcast\xE3\x80\x91\r\n" + local + "\xE2\x86\x92" +
           "255.255.255.255\r\n" + hex;
}
inline std::string ReceiveText(const std::string& local, const std::string& peer,
                               const std::string& hex) {
    return "\xE3\x80\x90UDP Receive\xE3\x80\x91\r\n" + local + "\xE2\x86\x90" + peer + "\r\n" + hex;
}
inline const std::string kSendFailure =
    "UDP send Failure\xEF\xBC\x8CMay be the local IP has changed, please click on the menu "
    "\xE3\x80\x90Search\xE3\x80\x91>\xE3\x80\x90Refresh Local IP\xE3\x80\x91.";
inline const std::string kParamShown =
    "Parameters has updated to left form.After change Param,click \xE3\x80\x90Set selected item "
    "via Net\xE3\x80\x91.";
inline const std::string kParamFailure = "Param Failure\xEF\xBC\x8CPlease try again";
inline const std::string kNoSelected =
    "No selected device, please search and choose one device first.";

// The built-in table, English, installed for the lifetime of the object.
struct EnglishTexts {
    EnglishTexts() {
        AddBuiltinTexts(table);
        SetLanguageTable(&table);
    }
    ~EnglishTexts() { SetLanguageTable(nullptr); }
    TLangList table;
};

// A 35-byte reply of a module with the default parameters and these values.
inline Bytes Reply(std::uint64_t mac, const std::string& ip, std::uint8_t version = 0x4D,
                   std::uint16_t id = 0) {
    SearchReply r;
    for (int b = 0; b < 6; ++b)
        r.Mac[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(mac >> (8 * (5 - b)));
    r.Version = version;
    r.Params = DefaultModuleParams();
    r.Params.ModuleIP = *IpTextToBytes(ip);
    r.Params.ID = id;
    auto a = EncodeSearchReply(r);
    return Bytes(a.begin(), a.end());
}

// The presenter and its network session with everything they work on, in memory.
struct Bench : EnglishTexts, PresenterRig {
    explicit Bench(EndpointSetOptions options = {}) : PresenterRig(ParamForm{}) {
        presenter.SetTexts(&table);
        Open(std::move(options));
    }
    // A new session with these options (the error of its endpoints reaches the caller).
    void Open(EndpointSetOptions options) {
        presenter.CloseNetSession();
        presenter.SetNetOptions(std::move(options));
        presenter.OpenNetSession();
    }
    NetSession& net() const { return *presenter.Net(); }
    const std::vector<FoundDevice>& records() const { return presenter.Net()->Devices(); }
};

inline EndpointSetOptions Addresses(std::vector<std::string> ips, std::uint16_t port = ConfigPort) {
    EndpointSetOptions o;
    o.Port = port;
    o.LocalIps = [ips] { return ips; };
    return o;
}

// A plain UDP socket bound to ip:port (port 0: any); -1 on failure.
inline int BoundSocket(const std::string& ip, std::uint16_t port) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    inet_pton(AF_INET, ip.c_str(), &sa.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

inline std::uint16_t PortOf(int fd) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    return ntohs(sa.sin_port);
}

// A port that is free on 127.0.0.1 right now.
inline std::uint16_t FreeLoopbackPort() {
    int fd = BoundSocket("127.0.0.1", 0);
    std::uint16_t p = PortOf(fd);
    close(fd);
    return p;
}

inline void SendTo(int fd, const std::string& ip, std::uint16_t port, const Bytes& data) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    inet_pton(AF_INET, ip.c_str(), &sa.sin_addr);
    sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
}

}  // namespace brenik::test
