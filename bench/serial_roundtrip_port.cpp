// Serial round trip on a port another program serves (the Windows build, under Wine a COM port
// pointed at the pseudo-terminal of brenik-sim serial: scripts/bench-windows.sh): the in-process
// read exchange N times, beside the wire time of the 34 bytes of one exchange.
//   serial_roundtrip --port PORT [RUNS]      (default 20)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/serial_exchange.h"

int main(int argc, char** argv) {
    std::string port;
    int runs = 20;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--port" && i + 1 < argc)
            port = argv[++i];
        else
            runs = std::atoi(argv[i]);
    }
    if (port.empty()) {
        std::fprintf(stderr, "usage: serial_roundtrip --port PORT [RUNS]\n");
        return 2;
    }
    return brenik::bench::RunOnPort(port, runs < 1 ? 1 : runs);
}
