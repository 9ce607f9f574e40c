// Shared pieces of the window tests: a private files folder per test, a main window wired to
// loopback addresses and a test port, and a record of the message boxes it would show.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/files_folder.h"
#include "ui/main_window.h"

namespace brenik::test {

// True when the test process runs in a network namespace of its own (set up in main).
bool PrivateNetwork();

class TempFolder {
  public:
    TempFolder() {
        char tmpl[] = "/tmp/brenik-ui-test-XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        path_ = made != nullptr ? made : "/tmp";
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string Slash() const { return path_ + "/"; }

  private:
    std::string path_;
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
        UdpSvrLstOptions net;
        net.Port = port != 0 ? port : FreeLoopbackPort();
        net.LocalIps = [] { return std::vector<std::string>{"127.0.0.1"}; };
        window->SetNetOptions(net);
        window->SetPortLister([ports] { return ports; });
    }
    Tfrm_Main* operator->() { return window.get(); }
    Tfrm_Main& operator*() { return *window; }

    std::unique_ptr<Tfrm_Main> window;
    std::vector<Message> messages;
};

}  // namespace brenik::test
