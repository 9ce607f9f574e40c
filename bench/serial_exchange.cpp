/*
 * Times the serial read exchange inside this process and prints the figures beside the wire time
 * and the goal. MeasureReadExchange runs SerialRead repeatedly on one event loop and one port
 * object, and uses trace callbacks to stamp when the request leaves and when the reply arrives;
 * these stamps split each exchange into opening, reply and closing steps. PrintFigures uses Median
 * to turn each vector of durations into one line, and PrintReport puts those lines together with
 * the verdict. RunOnPort chains measuring and printing.
 */
#include "bench/serial_exchange.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/event_loop.h"
#include "ops/serial_session.h"

namespace brenik::bench {

ExchangeTimes MeasureReadExchange(const std::string& port, int runs) {
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    ExchangeTimes t;
    EventLoop loop;
    TComm cm1(loop);
    // The port object is configured once and reused for every run, so this setup is outside each
    // run's timing.
    SerialSession::ConfigurePort(cm1);
    Clock::time_point sent, received;
    SerialTrace trace;
    // The callbacks overwrite the captured time points on every run, so the splits below always
    // read the latest exchange's stamps.
    trace.OnSent = [&](ByteView) { sent = Clock::now(); };
    trace.OnReceived = [&](ByteView) { received = Clock::now(); };
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        SerialResult r = SerialRead(cm1, loop, port, kComWaitMs, trace);
        const auto t1 = Clock::now();
        // A failed exchange adds to none of the four vectors, so they stay equal in length and
        // only failed counts it.
        if (!r.ok()) {
            ++t.failed;
            continue;
        }
        t.total.push_back(ms(t0, t1));
        t.open.push_back(ms(t0, sent));
        t.reply.push_back(ms(sent, received));
        t.close.push_back(ms(received, t1));
    }
    return t;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    // An odd count takes the middle element and an even count averages the two middle ones, e.g.
    // {1, 2, 3, 4} gives (2 + 3) / 2 = 2.5.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

namespace {

// "what   median   min   max   (runs)" on one line.
void PrintFigures(const char* what, const std::vector<double>& ms) {
    if (ms.empty()) {
        std::printf("%-34s no good exchange\n", what);
        return;
    }
    std::printf("%-34s median %6.1f ms   min %6.1f   max %6.1f   (%zu runs)\n", what, Median(ms),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
                ms.size());
}

}  // namespace

void PrintReport(const std::string& port, const std::vector<double>* process,
                 const ExchangeTimes& inProcess, int runs) {
    std::printf("serial round trip at 9600 baud on %s\n", port.c_str());
    if (process != nullptr) PrintFigures("brenikctl serial read (process)", *process);
    PrintFigures("in-process read exchange", inProcess.total);
    PrintFigures("  open, request written", inProcess.open);
    PrintFigures("  request to reply complete", inProcess.reply);
    PrintFigures("  reply to port closed", inProcess.close);
    if (inProcess.failed > 0)
        std::printf("%-34s %d of %d\n", "exchanges without a good reply", inProcess.failed, runs);
    std::printf("%-34s %6.1f ms\n", "wire time of 34 bytes", kSerialWireMs);
    // With no good exchange there is no median to judge, so the verdict is NOT MEASURED rather
    // than a comparison against 0.
    const char* verdict = inProcess.total.empty()                    ? "NOT MEASURED"
                          : Median(inProcess.total) <= kSerialGoalMs ? "within"
                                                                     : "ABOVE";
    std::printf("%-34s %6.1f ms   -> in-process median %s\n", "goal (wire + 5 ms)", kSerialGoalMs,
                verdict);
}

int RunOnPort(const std::string& port, int runs) {
    const ExchangeTimes t = MeasureReadExchange(port, runs);
    PrintReport(port, nullptr, t, runs);
    // Exit status 1 when not one exchange gave a good reply.
    return t.total.empty() ? 1 : 0;
}

}  // namespace brenik::bench
