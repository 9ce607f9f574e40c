// Failures made for real, each raised as the one error type with the kind a caller decides on,
// the system's reason and what it concerns.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "core/error.h"
#include "core/event_loop.h"
#include "lang/lang.h"
#include "net/udp_endpoint.h"
#include "serial/comm.h"
#include "settings/ini_file.h"
#include "tests/serial/serial_test_support.h"
#include "tests/support/temp_dir.h"

namespace brenik {

// Lets a failed EXPECT_EQ on causes print the system and code, for example "errno 2".
static void PrintTo(const OsCause& c, std::ostream* os) {
    *os << (c.system == OsCause::System::Errno     ? "errno "
            : c.system == OsCause::System::Windows ? "windows "
                                                   : "none ")
        << c.code;
}

namespace {

using test::PtyPair;
using test::TempDir;

// `cause` is left empty for the BadArgument rows, which carry no system reason. `subject` is the
// path, or the address and port.
struct Expected {
    ErrorKind kind;
    OsCause cause;
    std::string subject;
};

// Runs `fail`, which must raise an Error, and compares what it carries.
void ExpectError(const std::function<void()>& fail, const Expected& e) {
    try {
        fail();
        // Reached only when `fail` returned without raising an error.
        ADD_FAILURE() << "no error";
    } catch (const Error& got) {
        // Kinds are compared by name, so a mismatch prints readable words.
        EXPECT_EQ(ErrorKindName(got.Kind()), ErrorKindName(e.kind)) << got.what();
        EXPECT_EQ(got.Cause(), e.cause) << got.what();
        EXPECT_EQ(got.Subject(), e.subject) << got.what();
        // A cause that is present must also explain itself in text.
        if (e.cause) {
            EXPECT_FALSE(got.Cause().Text().empty());
        }
    }
}

TEST(ErrorKinds, FailuresMadeForReal) {
    TempDir dir;
    EventLoop loop;

    // An INI file 8 MiB and more is no settings file.
    const std::string big = dir / "big.ini";
    test::WriteFile(big, "");
    // This grows the file to 100 MiB, well above the 8 MiB limit. The same file also serves as a
    // regular file given as a serial port name.
    std::filesystem::resize_file(big, 100u << 20);

    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    TComm holder(loop);
    holder.SetCommName(pty.SlavePath());
    // The holder keeps the pty slave open, so the Busy row's second open of the same path meets
    // EBUSY.
    holder.OpenPort();

    // The first free loopback port of a few, held by one endpoint.
    std::unique_ptr<UdpEndpoint> first;
    std::uint16_t port = 0;
    // Ports 41500 to 41599 are tried in turn. A taken port raises ESocketError and is skipped. The
    // port found is used again below, once to collide and once for the bad address.
    for (std::uint16_t p = 41500; p < 41600 && !first; ++p) {
        auto ep = std::make_unique<UdpEndpoint>(
            "127.0.0.1", loop, [](ByteView, const UdpBinding&) {}, p);
        try {
            ep->Open();
            first = std::move(ep);
            port = p;
        } catch (const ESocketError&) {
        }
    }
    ASSERT_TRUE(first) << "no free loopback port";

    // The "missing" folder is never created, so these writes fail with ENOENT.
    const std::string missingIni = dir / "missing/x.ini";
    const std::string missingLang = dir / "missing/QeltLang.txt";
    // sysfs refuses new files to root too (EACCES, or EROFS where it is mounted read-only).
    const std::string sysIni = "/sys/brenik-error-kind-test.ini";
    struct Row {
        const char* name;
        std::function<void()> fail;
        Expected expected;
    } rows[] = {
        {"missing folder of a settings file",
         [&] { TIniFile(missingIni).WriteString("S", "K", "v"); },
         {ErrorKind::NotFound, OsCause::Errno(ENOENT), missingIni}},
        {"missing folder of a language file",
         [&] { TLangList().WriteLanguageFile(missingLang); },
         {ErrorKind::NotFound, OsCause::Errno(ENOENT), missingLang}},
        {"folder that denies root too",
         [&] { TIniFile(sysIni).WriteString("S", "K", "v"); },
         {ErrorKind::Denied, OsCause::Errno(EACCES), sysIni}},
        {"settings file too large",
         [&] { TIniFile(big).WriteString("S", "K", "v"); },
         {ErrorKind::BadData, OsCause::Errno(EFBIG), big}},
        {"serial port held by another component",
         [&] {
             TComm other(loop);
             other.SetCommName(pty.SlavePath());
             other.OpenPort();
         },
         {ErrorKind::Busy, OsCause::Errno(EBUSY), pty.SlavePath()}},
        {"serial device that is missing",
         [&] {
             TComm other(loop);
             other.SetCommName(dir / "ttyNone");
             other.OpenPort();
         },
         {ErrorKind::NotFound, OsCause::Errno(ENOENT), dir / "ttyNone"}},
        {"file named as a serial port",
         [&] {
             // A regular file is not a terminal, so the open is rejected as BadArgument with no OS
             // cause.
             TComm other(loop);
             other.SetCommName(big);
             other.OpenPort();
         },
         {ErrorKind::BadArgument, {}, big}},
        {"loopback address and port bound already",
         [&] {
             UdpEndpoint second(
                 "127.0.0.1", loop, [](ByteView, const UdpBinding&) {}, port);
             second.Open();
         },
         {ErrorKind::Busy, OsCause::Errno(EADDRINUSE), "127.0.0.1:" + std::to_string(port)}},
        {"endpoint address that is no address",
         [&] {
             // "127.0.0.x" does not parse as an address. The subject still shows it with the port.
             UdpEndpoint bad(
                 "127.0.0.x", loop, [](ByteView, const UdpBinding&) {}, port);
             bad.Open();
         },
         {ErrorKind::BadArgument, {}, "127.0.0.x:" + std::to_string(port)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Expected expected = row.expected;
        // This row is found by its name, so renaming it would stop the EROFS adjustment below.
        if (std::string(row.name).find("denies root") != std::string::npos) {
            // A read-only sysfs says so instead; both are "denied".
            std::error_code ec;
            // When /sys exists but is not writable, the expected cause becomes EROFS.
            if (std::filesystem::exists("/sys/kernel", ec) && ::access("/sys", W_OK) != 0)
                expected.cause = OsCause::Errno(EROFS);
        }
        ExpectError(row.fail, expected);
    }
}

}  // namespace
}  // namespace brenik
