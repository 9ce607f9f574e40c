// The serial read exchange measured in-process, shared by the serial round-trip benchmark of
// both builds: opening the port, the read request, the parsed reply, closing, N times on a port
// where a module (brenik-sim serial) answers at 9600 baud; the figures beside the wire time.
#pragma once

#include <string>
#include <vector>

namespace brenik::bench {

// The wire time of one exchange at 9600 baud: 2 + 32 bytes of 10 bits each.
inline constexpr double kSerialWireMs = 34 * 10 * 1000.0 / 9600;
// The goal: the exchange ends at most 5 ms after the last byte of the reply is on the wire.
inline constexpr double kSerialGoalMs = kSerialWireMs + 5;

// The read exchanges on a port: the durations (ms) of those that gave a good reply, whole and
// in three steps (opening to the request written, the request written to the reply complete,
// the reply to the port closed), and how many did not.
struct ExchangeTimes {
    std::vector<double> total, open, reply, close;
    int failed = 0;
};
ExchangeTimes MeasureReadExchange(const std::string& port, int runs);

double Median(std::vector<double> ms);
// The figures: the whole command's times where measured (`process`, or null), the in-process
// exchange's with its steps and the failures among `runs`, the wire time and the goal with the
// verdict.
void PrintReport(const std::string& port, const std::vector<double>* process,
                 const ExchangeTimes& inProcess, int runs);

// serial_roundtrip --port PORT [RUNS]: the in-process exchange on a port another program
// serves; its figures. The exit status of the benchmark.
int RunOnPort(const std::string& port, int runs);

}  // namespace brenik::bench
