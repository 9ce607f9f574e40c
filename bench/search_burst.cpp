// search_burst: N simulated modules answer one search in one burst. Prints how many replies
// the core listed (in-memory device list) and the time from the search to the last row.
// Runs only inside private network namespaces that it creates (needs root).
//
//   search_burst [N...]      default: 100 1000 10000, three searches each
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/event_loop.h"
#include "core/files_folder.h"
#include "lang/lang.h"
#include "present/main_presenter.h"
#include "tests/support/net_lab.h"
#include "tests/support/presenter_rig.h"

namespace {

using Clock = std::chrono::steady_clock;

// A device list that notes when its last row came.
class TimedDeviceList : public brenik::MemoryDeviceList {
  public:
    void AddRow(const std::string& ip, const std::string& mac,
                const std::string& version) override {
        MemoryDeviceList::AddRow(ip, mac, version);
        lastRow = Clock::now();
    }
    Clock::time_point lastRow{};
};

struct Run {
    int listed = 0;
    double lastRowMs = 0;
    std::uint64_t dropped = 0;
};

Run OneSearch(brenik::MainPresenter& lst, brenik::EventLoop& loop, TimedDeviceList& devices,
              int n) {
    const auto t0 = Clock::now();
    lst.SearchCommand();
    loop.RunUntil([&] { return devices.RowCount() >= n; }, 30000);
    loop.RunFor(300);  // anything late still counts
    Run r;
    r.listed = devices.RowCount();
    r.lastRowMs =
        r.listed > 0 ? std::chrono::duration<double, std::milli>(devices.lastRow - t0).count() : 0;
    for (const auto& ep : lst.Net()->Endpoints())
        if (ep) r.dropped += ep->Dropped();
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {100, 1000, 10000};
    if (std::getenv("BRENIK_BIN_DIR") == nullptr)
        setenv("BRENIK_BIN_DIR", (brenik::ProgramFolder() + "..").c_str(), 1);

    std::string why = brenik::test::NetLabUnavailableReason();
    if (!why.empty()) {
        std::printf("search_burst: skipped, no private network lab (%s)\n", why.c_str());
        return 0;
    }
    brenik::TLangList lang;
    brenik::AddBuiltinTexts(lang);
    brenik::SetLanguageTable(&lang);

    std::printf("search_burst: one search, N modules answering by broadcast in one burst\n");
    std::printf("%8s  %-18s  %-22s  %s\n", "N", "replies listed / N", "search -> last row",
                "endpoint drops");
    for (int n : sizes) {
        try {
            brenik::test::NetLab lab({"10.71.1.1/24"}, {}, {{'a', 0, "10.71.1.10/24"}});
            lab.StartSim('a', {"--count", std::to_string(n), "--ip-base", "10.80.0.1"});
            lab.EnterTool();
            TimedDeviceList devices;
            brenik::EndpointSetOptions options;
            options.LocalIps = [] { return std::vector<std::string>{"10.71.1.1"}; };
            brenik::test::PresenterRig rig(brenik::ParamForm{}, options, {nullptr, &devices});
            brenik::MainPresenter& lst = rig.presenter;
            lst.SetTexts(&lang);
            lst.OpenNetSession();
            for (int round = 0; round < 3; ++round) {
                rig.views.Hex.clear();  // keep memory flat between rounds
                Run r = OneSearch(lst, rig.loop, devices, n);
                std::printf("%8d  %8d / %-7d  %16.1f ms  %llu\n", n, r.listed, n, r.lastRowMs,
                            static_cast<unsigned long long>(r.dropped));
                std::fflush(stdout);
            }
        } catch (const std::exception& e) {
            std::printf("%8d  failed: %s\n", n, e.what());
        }
    }
    brenik::SetLanguageTable(nullptr);
    return 0;
}
