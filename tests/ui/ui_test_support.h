// Shared pieces of the window tests: a private files folder per test, a main window wired to
// loopback addresses and a test port, and a record of the message boxes it would show.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/files_folder.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "ui/main_window.h"

namespace brenik::test {

using namespace brenik::ui;

// True when the test process runs in a network namespace of its own (set up in main).
bool PrivateNetwork();

// A private folder, removed with everything in it.
class TempFolder {
  public:
    // The folder without, and with, the closing '/'.
    std::string path() const { return dir_.path().substr(0, dir_.path().size() - 1); }
    const std::string& Slash() const { return dir_.path(); }

  private:
    TempDir dir_;
};

// A UDP port on 127.0.0.1 that was free a moment ago.
inline std::uint16_t FreeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

struct Message {
    QString text;
    bool isError;
};

// A main window with its files in `folder`, the search object on 127.0.0.1:`port`, a fixed
// serial port list, and message boxes recorded instead of shown.
struct TestWindow {
    explicit TestWindow(const std::string& folder, std::uint16_t port = 0,
                        std::vector<std::string> ports = {"ttyUSB7", "ttyS0"}) {
        SetFilesFolder(folder);
        window = std::make_unique<Tfrm_Main>();
        window->SetMessageSink([this](const QString& text, bool isError) {
            messages.push_back({text, isError});
        });
        EndpointSetOptions net;
        net.Port = port != 0 ? port : FreeLoopbackPort();
        net.LocalIps = [] { return std::vector<std::string>{"127.0.0.1"}; };
        window->SetNetOptions(net);
        window->SetPortLister([ports] { return ports; });
    }
    Tfrm_Main* operator->() { return window.get(); }
    Tfrm_Main& operator*() { return *window; }

    // Before the window: messages of its last close, in its destructor, still have a place.
    std::vector<Message> messages;
    std::unique_ptr<Tfrm_Main> window;
};

// Turns the event loop until `done` holds or `ms` have passed; returns `done()`.
inline bool SpinUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() >= ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
inline void SpinFor(int ms) {
    SpinUntil([] { return false; }, ms);
}

// The serial simulator on a pseudo-terminal.
using SerialSimProcess = SerialSim;

}  // namespace brenik::test
