// The window tests run with one QApplication (offscreen platform). When the process may, it
// first moves into a network namespace of its own with only the loopback interface, so that
// nothing it or its child processes bind or send can reach a real network.
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <cstring>

#include "ui/ui_fonts.h"
#include "ui_test_support.h"

namespace brenik::test {

namespace {
bool g_privateNetwork = false;

bool EnterPrivateNetwork() {
    if (::unshare(CLONE_NEWNET) != 0) return false;
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    ::close(fd);
    return up;
}
}  // namespace

bool PrivateNetwork() {
    return g_privateNetwork;
}

}  // namespace brenik::test

int main(int argc, char** argv) {
    brenik::test::g_privateNetwork = brenik::test::EnterPrivateNetwork();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    brenik::ui::InstallAppLook(app);
    return RUN_ALL_TESTS();
}
