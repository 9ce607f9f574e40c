// The plan window's model with 1,000 rows, on the window's thread: reading the plan file, the
// dry run's rows shown, one event per row during an apply (the longest one bounds how late the
// window handles input), the log lines and the results file. Prints figures; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "lang/lang.h"
#include "protocol/encoding.h"
#include "window/plan_model.h"

using namespace brenik;
using Clock = std::chrono::steady_clock;

namespace {

// Fractional milliseconds, so sub-millisecond events stay visible.
double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main() {
    // The built-in texts are installed as the global table before the plan is read; the table
    // lives until main returns.
    TLangList table;
    AddBuiltinTexts(table);
    SetLanguageTable(&table);
    constexpr int kRows = 1000;
    std::string text = "mac,module_ip,dest_port\n";
    for (int i = 0; i < kRows; ++i) {
        char row[64];
        std::snprintf(row, sizeof row, "0242540%05X,10.80.%d.%d,4001\n", i, i / 250, i % 250 + 1);
        text += row;
    }

    const auto t0 = Clock::now();
    PlanFileRead read = ReadPlanFile(text, "plan.csv");
    if (!read.problem.empty()) {
        std::fprintf(stderr, "%s\n", read.problem.c_str());
        return 1;
    }
    PlanWindowModel model;
    model.Load(std::move(read.rows));
    const auto t1 = Clock::now();
    std::vector<FleetRow> rows(model.Plan().size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        FleetRow& r = rows[i];
        // Each row points into the model's own plan, so the model must not be reloaded while these
        // rows are in use.
        r.plan = &model.Plan()[i];
        HeardModule m;
        m.Last.Decoded.Mac = *MacBytesFromText(r.plan->mac);
        m.Last.Decoded.Params.ModuleIP = *IpTextToBytes("10.71.1.21");
        m.Last.LocalIp = "10.71.1.1";
        m.HeardOn = {"10.71.1.1"};
        r.module = m;
        r.changes = {"module_ip: 10.71.1.21 -> " + r.plan->edits[0].value, "dest_port: 20 -> 4001"};
        r.reason = RowReason::WouldChange;
        r.ended = true;
    }
    const auto t2 = Clock::now();
    model.TakeDryRun({}, rows);
    const auto t3 = Clock::now();

    model.ApplyStarted();
    Clock::duration longest{};
    // Each row goes in as its own RowsChanged plus Progress, the way events arrive during an
    // apply; `longest` is the worst single event, while the average, taken from t3, also includes
    // ApplyStarted.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        FleetRow r = rows[i];
        r.state = RowState::Verified;
        r.reason = RowReason::None;
        const auto a = Clock::now();
        model.RowsChanged({{i, std::move(r)}});
        model.Progress(i + 1, 0);
        longest = std::max(longest, Clock::now() - a);
    }
    const auto t4 = Clock::now();
    // Both are built after every row has ended Verified, so they cover all 1,000 rows.
    const auto lines = model.LogLines();
    const std::string csv = model.ResultsCsv();
    const auto t5 = Clock::now();

    std::printf("plan window model, %d rows\n", kRows);
    std::printf("  read the plan file and load it: %8.2f ms\n", Ms(t1 - t0));
    std::printf("  show the dry run's rows:        %8.2f ms\n", Ms(t3 - t2));
    std::printf(
        "  opened (read + rows shown):     %8.2f ms (rows shown at once; verdicts after the dry "
        "run's search)\n",
        Ms(t1 - t0) + Ms(t3 - t2));
    std::printf("  one row's event during apply:   %8.3f ms longest, %8.3f ms on average\n",
                Ms(longest), Ms(t4 - t3) / kRows);
    std::printf("  log lines and results file:     %8.2f ms (%zu lines, %zu bytes)\n", Ms(t5 - t4),
                lines.size(), csv.size());
    return 0;
}
