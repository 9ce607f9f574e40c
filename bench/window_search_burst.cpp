// window_search_burst: N simulated modules answer one search started from the window
// (btn_NetScan). Prints the rows listed, the time from the click to the last row, and the
// longest time the window's event loop went without turning during the burst (a 1 ms timer
// that notes the gaps between its ticks). Runs only inside private network namespaces that
// it creates (needs root).
//
//   window_search_burst [N...] [Qt options]     default: 1000 10000, two searches each
#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files_folder.h"
#include "tests/support/net_lab.h"
#include "ui/main_window.h"
#include "ui/ui_fonts.h"

namespace {

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The window, noting when its last row came and the process CPU time used by then.
class TimedWindow : public brenik::ui::Tfrm_Main {
  public:
    TimedWindow() {
        auto* list = findChild<QTreeWidget*>(QStringLiteral("lv_NetDev"));
        QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, [this] {
            lastRow.start();
            lastRowAt = sinceClick.nsecsElapsed();
            cpuAtLastRow = CpuMs();
        });
    }
    QElapsedTimer sinceClick, lastRow;
    qint64 lastRowAt = 0;
    double cpuAtLastRow = 0;
};

// The longest gap between two ticks of a 1 ms timer: how long the event loop was busy.
class StallMeter {
  public:
    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            maxGap_ = std::max(maxGap_, now - last_);
            last_ = now;
        });
    }
    void Start() {
        maxGap_ = 0;
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    double StopMs() {
        timer_.stop();
        return static_cast<double>(maxGap_) / 1e6;
    }

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0, maxGap_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (std::getenv("BRENIK_BIN_DIR") == nullptr)
        setenv("BRENIK_BIN_DIR", (brenik::ProgramFolder() + "..").c_str(), 1);
    QApplication app(argc, argv);
    brenik::ui::InstallAppLook(app);
    std::vector<int> sizes;
    for (const QString& a : QApplication::arguments().mid(1)) sizes.push_back(a.toInt());
    sizes.erase(std::remove_if(sizes.begin(), sizes.end(), [](int n) { return n <= 0; }),
                sizes.end());
    if (sizes.empty()) sizes = {1000, 10000};

    std::string why = brenik::test::NetLabUnavailableReason();
    if (!why.empty()) {
        std::printf("window_search_burst: skipped, no private network lab (%s)\n", why.c_str());
        return 0;
    }
    char tmpl[] = "/tmp/brenik-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return 1;
    brenik::SetFilesFolder(std::string(tmpl) + "/");

    std::printf(
        "window_search_burst: one search from the window, N modules answering by "
        "broadcast (platform %s)\n",
        qPrintable(QGuiApplication::platformName()));
    std::printf("%7s  %-17s  %-18s  %-22s  %-15s  %-14s  %s\n", "N", "rows listed / N",
                "click -> last row", "longest event-loop gap", "CPU to last row", "endpoint drops",
                "peak RSS");
    for (int n : sizes) {
        try {
            brenik::test::NetLab lab({"10.71.1.1/24"}, {}, {{'a', 0, "10.71.1.10/24"}});
            lab.StartSim('a', {"--count", std::to_string(n), "--ip-base", "10.80.0.1"});
            lab.EnterTool();
            TimedWindow w;
            w.SetMessageSink([](const QString& text, bool) {
                std::printf("  message: %s\n", qPrintable(text));
            });
            brenik::EndpointSetOptions net;
            net.LocalIps = [] { return std::vector<std::string>{"10.71.1.1"}; };
            w.SetNetOptions(net);
            w.FormCreate();
            w.show();
            QElapsedTimer settle;
            settle.start();
            while (settle.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 50);
            auto* scan = w.findChild<QPushButton*>(QStringLiteral("btn_NetScan"));
            StallMeter meter;
            for (int round = 0; round < 2; ++round) {
                meter.Start();
                const double cpu0 = CpuMs();
                w.sinceClick.start();
                w.lastRowAt = 0;
                scan->click();
                QElapsedTimer t;
                t.start();
                while (w.RowCount() < n && t.elapsed() < 60000)
                    QApplication::processEvents(QEventLoop::AllEvents, 5);
                // Late replies still count; the meter keeps running until the list is quiet.
                while (!w.lastRow.isValid() || w.lastRow.elapsed() < 300) {
                    if (t.elapsed() > 65000) break;
                    QApplication::processEvents(QEventLoop::AllEvents, 5);
                }
                const double gap = meter.StopMs();
                const double cpu = w.cpuAtLastRow - cpu0;
                std::uint64_t drops = 0;
                for (const auto& ep : w.Net()->Endpoints())
                    if (ep) drops += ep->Dropped();
                rusage ru{};
                getrusage(RUSAGE_SELF, &ru);
                std::printf("%7d  %7d / %-7d  %15.1f ms  %19.1f ms  %12.0f ms  %-14llu  %ld MB\n",
                            n, w.RowCount(), n, static_cast<double>(w.lastRowAt) / 1e6, gap, cpu,
                            static_cast<unsigned long long>(drops), ru.ru_maxrss / 1024);
                std::fflush(stdout);
            }
            w.close();
        } catch (const std::exception& e) {
            std::printf("%7d  failed: %s\n", n, e.what());
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
    return 0;
}
