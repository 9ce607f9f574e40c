// Windows: SendARP (the link address, from the system's ARP) and IcmpSendEcho2Ex (an echo from
// the chosen local address), each request on threads of its own so that every address is
// asked at once. SendARP waits as long as the system's ARP retries take; the caller waits only
// until its deadline, and a late thread ends on its own with the state it shares.
#include "net/address_probe.h"

// winsock2.h first: the other network headers need it.
#include <winsock2.h>

#include <iphlpapi.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/sys_error.h"
#include "net/win32/winsock.h"

// The echo functions of iphlpapi (IcmpSendEcho2Ex since Windows Vista). Declared here:
// mingw-w64's icmpapi.h lacks IcmpSendEcho2Ex and needs the address types first.
extern "C" {
HANDLE WINAPI IcmpCreateFile(VOID);
BOOL WINAPI IcmpCloseHandle(HANDLE icmp);
DWORD WINAPI IcmpSendEcho2Ex(HANDLE icmp, HANDLE event, FARPROC apc, PVOID context, IPAddr source,
                             IPAddr destination, LPVOID data, WORD size,
                             PIP_OPTION_INFORMATION options, LPVOID reply, DWORD replySize,
                             DWORD timeout);
}

namespace brenik {

namespace {

// Errors that only say that nobody answered.
bool NoReply(DWORD code) {
    return code == 0 || code == ERROR_BAD_NET_NAME || code == ERROR_GEN_FAILURE ||
           code == IP_REQ_TIMED_OUT || code == IP_DEST_HOST_UNREACHABLE ||
           code == IP_DEST_NET_UNREACHABLE;
}

bool Unsupported(DWORD code) {
    return code == ERROR_NOT_SUPPORTED || code == ERROR_CALL_NOT_IMPLEMENTED ||
           code == ERROR_INVALID_FUNCTION;
}

std::string CodeText(const char* call, DWORD code) {
    return std::string(call) + ": " + WindowsErrorText(code) + " (" + std::to_string(code) + ")";
}

struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<AddressProbeAnswer> answers;
    std::vector<bool> arpDone, echoDone;
    std::vector<DWORD> arpError, echoError;  // failures other than no reply
};

void Arp(std::shared_ptr<Shared> s, std::size_t i, IPAddr target, IPAddr local) {
    ULONG mac[2] = {0, 0};
    ULONG len = 6;
    const DWORD rc = SendARP(target, local, mac, &len);
    std::lock_guard lock(s->mutex);
    s->arpDone[i] = true;
    if (rc == NO_ERROR && len == 6) {
        const auto* b = reinterpret_cast<const unsigned char*>(mac);
        char text[18];
        std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3],
                      b[4], b[5]);
        s->answers[i].answered = true;
        s->answers[i].mac = text;
    } else if (!NoReply(rc)) {
        s->arpError[i] = rc;
    }
    s->changed.notify_all();
}

void Echo(std::shared_ptr<Shared> s, std::size_t i, IPAddr target, IPAddr local, DWORD waitMs) {
    bool answered = false;
    DWORD failure = 0;
    HANDLE h = IcmpCreateFile();
    if (h == INVALID_HANDLE_VALUE) {
        failure = GetLastError();
    } else {
        char data[8] = "probe";
        alignas(ICMP_ECHO_REPLY) unsigned char reply[sizeof(ICMP_ECHO_REPLY) + sizeof data + 64];
        const DWORD n = IcmpSendEcho2Ex(h, nullptr, nullptr, nullptr, local, target, data,
                                        sizeof data, nullptr, reply, sizeof reply, waitMs);
        if (n > 0)
            answered = reinterpret_cast<const ICMP_ECHO_REPLY*>(reply)->Status == IP_SUCCESS;
        else
            failure = GetLastError();
        IcmpCloseHandle(h);
    }
    std::lock_guard lock(s->mutex);
    s->echoDone[i] = true;
    if (answered) s->answers[i].answered = true;
    if (!answered && !NoReply(failure)) s->echoError[i] = failure;
    s->changed.notify_all();
}

}  // namespace

AddressProbeRun ProbeAddresses(const std::vector<AddressProbeRequest>& requests, int waitMs) {
    AddressProbeRun run;
    run.answers.resize(requests.size());
    if (requests.empty()) return run;
    const int wait = std::clamp(waitMs, 1, kAddressProbeMaxMs);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait);
    win32::StartWinsock();
    const std::size_t n = requests.size();
    auto s = std::make_shared<Shared>();
    s->answers.resize(n);
    s->arpDone.assign(n, false);
    s->echoDone.assign(n, false);
    s->arpError.assign(n, 0);
    s->echoError.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        IN_ADDR target{}, local{};
        if (inet_pton(AF_INET, requests[i].target.c_str(), &target) != 1 ||
            inet_pton(AF_INET, requests[i].localIp.c_str(), &local) != 1) {
            std::lock_guard lock(s->mutex);
            s->arpDone[i] = s->echoDone[i] = true;
            s->answers[i].failed = "not an IPv4 address";
            continue;
        }
        try {
            std::thread(Arp, s, i, target.S_un.S_addr, local.S_un.S_addr).detach();
        } catch (const std::system_error&) {
            std::lock_guard lock(s->mutex);
            s->arpDone[i] = true;
            s->arpError[i] = ERROR_NOT_ENOUGH_MEMORY;
        }
        try {
            std::thread(Echo, s, i, target.S_un.S_addr, local.S_un.S_addr, static_cast<DWORD>(wait))
                .detach();
        } catch (const std::system_error&) {
            std::lock_guard lock(s->mutex);
            s->echoDone[i] = true;
            s->echoError[i] = ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    std::unique_lock lock(s->mutex);
    s->changed.wait_until(lock, deadline, [&] {
        // A request is settled when its link address is known or both ways have ended.
        for (std::size_t i = 0; i < n; ++i)
            if (s->answers[i].mac.empty() && !(s->arpDone[i] && s->echoDone[i])) return false;
        return true;
    });
    // Asked by neither way: the address was not probed. When that is so for every address
    // because the system lacks both calls, the probe cannot run here.
    bool allUnsupported = true;
    for (std::size_t i = 0; i < n; ++i) {
        AddressProbeAnswer& a = s->answers[i];
        const DWORD arp = s->arpError[i], echo = s->echoError[i];
        allUnsupported = allUnsupported && Unsupported(arp) && Unsupported(echo);
        if (!a.answered && a.failed.empty() && arp != 0 && echo != 0)
            a.failed = CodeText("SendARP", arp) + "; " + CodeText("IcmpSendEcho2Ex", echo);
    }
    if (allUnsupported) {
        run.ran = false;
        run.why = s->answers[0].failed;
        run.answers.clear();
        return run;
    }
    run.answers = s->answers;
    return run;
}

}  // namespace brenik
