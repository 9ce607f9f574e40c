// Termination requests on Linux: SIGTERM, SIGINT and SIGHUP. The handler sets the portable
// request (window/start_sequence.h) and writes a byte to a socket pair the window's event loop
// watches; before requests are queued it ends the program at once.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "window/start_sequence.h"

namespace brenik {

namespace {

int g_wake[2] = {-1, -1};

extern "C" void OnTerminationSignal(int sig) {
    if (!RequestQuit()) _exit(128 + sig);  // no window yet: nothing to save
    const char c = 1;
    ssize_t n = ::write(g_wake[1], &c, 1);
    (void)n;
}

}  // namespace

bool InstallTerminationRequests() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_wake) != 0)
        return false;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
    return true;
}

long long TerminationWakeHandle() {
    return g_wake[0];
}

void DrainTerminationWake() {
    char buf[16];
    while (::read(g_wake[0], buf, sizeof buf) > 0) {
    }
}

}  // namespace brenik
