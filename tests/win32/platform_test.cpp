// The Windows platform files, run under Wine: files folder, whole files, GBK, input texts,
// device paths, the errors the Windows files raise.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "core/atomic_file.h"
#include "core/event_loop.h"
#include "core/files_folder.h"
#include "core/gbk.h"
#include "core/paths.h"
#include "core/win32/thread_priority.h"
#include "core/win32/wide.h"
#include "lang/lang.h"
#include "net/udp_endpoint.h"
#include "serial/comm.h"
#include "serial/port_list.h"
#include "settings/ini_file.h"
#include "settings/settings.h"

namespace brenik {
namespace {

// Reads a variable through a MAX_PATH buffer and gives an empty string both when it is unset (0)
// and when it would need more room (a result of MAX_PATH or more), so a value that is too long
// reads as if it were missing.
std::string Env(const wchar_t* name) {
    wchar_t buf[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(name, buf, MAX_PATH);
    return n == 0 || n >= MAX_PATH ? std::string() : win32::Narrow(buf);
}

// A fresh folder named with Chinese characters below the temporary folder.
class ToolFolder : public ::testing::Test {
  protected:
    // Each test gets its own folder named with Chinese characters and the process id, so runs in
    // other processes do not share files, and the folder path ends in a backslash so file names
    // can be appended directly.
    void SetUp() override {
        wchar_t tmp[MAX_PATH] = {};
        ASSERT_NE(GetTempPathW(MAX_PATH, tmp), 0u);
        dir_ = win32::Narrow(tmp) + "工具-" + std::to_string(GetCurrentProcessId()) + "\\";
        ASSERT_EQ(MakeFolders(dir_), 0);
    }
    // Clears each file's attributes before deleting it, because DeleteFileW refuses read-only
    // files and one test leaves its file read-only; the folder itself goes last, and that succeeds
    // only once it is empty.
    void TearDown() override {
        WIN32_FIND_DATAW f{};
        HANDLE h = FindFirstFileW(win32::Widen(dir_ + "*").c_str(), &f);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring p = win32::Widen(dir_) + f.cFileName;
                SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(p.c_str());
            } while (FindNextFileW(h, &f));
            FindClose(h);
        }
        RemoveDirectoryW(win32::Widen(dir_).c_str());
    }
    // Counts only entries without the directory attribute, so "." and ".." are left out and any
    // temporary file left behind by a save raises the count; a folder that cannot be listed counts
    // 0.
    int FilesIn() const {
        int n = 0;
        WIN32_FIND_DATAW f{};
        HANDLE h = FindFirstFileW(win32::Widen(dir_ + "*").c_str(), &f);
        if (h == INVALID_HANDLE_VALUE) return 0;
        do {
            if (!(f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++n;
        } while (FindNextFileW(h, &f));
        FindClose(h);
        return n;
    }
    std::string dir_;
};

TEST(FilesFolderWin32, ProgramFilesAndWindowsUseAppDataOtherFoldersThemselves) {
    // The folder the files should move to when the program lies in a protected place.
    const std::string appData = Env(L"APPDATA") + "\\Brenik-Tavrix-Setup\\";
    const std::string programFiles = Env(L"ProgramFiles");
    // Without this, the rows built from ProgramFiles would start with a bare backslash and be
    // skipped silently by the loop below.
    ASSERT_FALSE(programFiles.empty());
    struct Row {
        const char* name;
        std::string program;
        std::string files;
    } rows[] = {
        {"program files", programFiles + "\\Brenik-Tavrix-Setup\\", appData},
        {"lower case", "c:\\program files\\Brenik\\", appData},
        {"x86", Env(L"ProgramFiles(x86)") + "\\Brenik\\", appData},
        {"windows", Env(L"SystemRoot") + "\\System32\\", appData},
        {"chinese folder", "C:\\Users\\张三\\工具\\", "C:\\Users\\张三\\工具\\"},
        {"without slash", "D:\\tools", "D:\\tools\\"},
        {"program files prefix only", "C:\\Program Files Extra\\x\\",
         "C:\\Program Files Extra\\x\\"},
    };
    for (const Row& r : rows) {
        // An unset variable makes Env return "", so a row such as "\\Brenik\\" starts with a
        // backslash and is left out rather than failing.
        if (r.program.rfind("\\", 0) == 0) continue;  // the variable is not set here
        EXPECT_EQ(FilesFolderFor(r.program), r.files) << r.name;
    }
    EXPECT_TRUE(IsFolder(appData));  // made on first use
}

TEST_F(ToolFolder, SafeSaveReplacesWholeFilesAndLeavesNoTemporary) {
    const std::string path = dir_ + "QeltCfg.ini";
    // A default OsCause means "no error", and each result is compared against it.
    const OsCause none;
    EXPECT_EQ(WriteFileAtomically(path, "one\r\n"), none);
    EXPECT_EQ(WriteFileAtomically(path, "two\r\n"), none);
    std::string bytes;
    EXPECT_EQ(ReadWholeFile(path, bytes), none);
    EXPECT_EQ(bytes, "two\r\n");
    // With false as the third argument, an existing file may not be replaced: the save is refused
    // with EEXIST and the file keeps "two\r\n".
    EXPECT_EQ(WriteFileAtomically(path, "three", false), OsCause::Errno(EEXIST));
    EXPECT_EQ(WriteFileAtomically(dir_ + "new.txt", "new", false), none);
    // Two files remain, the settings file and new.txt, which shows that neither save left its
    // temporary behind.
    EXPECT_EQ(FilesIn(), 2);

    // What the program decides itself is an errno value; what the system refused, its code.
    EXPECT_EQ(WriteFileAtomically(dir_, "x"), OsCause::Errno(EISDIR));
    EXPECT_EQ(ReadWholeFile(dir_ + "missing.txt", bytes), OsCause::Windows(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(ReadWholeFile(dir_, bytes), OsCause::Errno(EISDIR));
    // With 2 as the limit, the 5-byte file "two\r\n" is refused as too big.
    EXPECT_EQ(ReadWholeFile(path, bytes, 2), OsCause::Errno(EFBIG));

    // A read-only file: the check gives a plain errno, the save is refused, and the content read
    // back afterwards is still the earlier "two\r\n".
    SetFileAttributesW(win32::Widen(path).c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(CheckWritableFile(path), EACCES);
    EXPECT_EQ(WriteFileAtomically(path, "four"), OsCause::Errno(EACCES));
    EXPECT_EQ(ReadWholeFile(path, bytes), none);
    EXPECT_EQ(bytes, "two\r\n");
    // A file that does not exist yet counts as writable (0), whereas a folder does not.
    EXPECT_EQ(CheckWritableFile(dir_ + "missing.txt"), 0);
    EXPECT_EQ(CheckWritableFile(dir_), EISDIR);
}

TEST_F(ToolFolder, StaleTemporariesOfKilledSavesAreRemovedFreshOnesKept) {
    const std::string path = dir_ + "QeltLang.txt";
    // Creates an empty file under a temporary's name; an old one has its last-write time set one
    // hour back, where FILETIME counts 100 ns units, so 3600 × 10,000,000 units make one hour. A
    // failing ASSERT here returns only from the lambda.
    auto make = [&](const std::string& name, bool old) {
        HANDLE h = CreateFileW(win32::Widen(dir_ + name).c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        if (old) {
            FILETIME ft{};
            GetSystemTimeAsFileTime(&ft);
            ULARGE_INTEGER t{{ft.dwLowDateTime, ft.dwHighDateTime}};
            t.QuadPart -= 3600ull * 10000000ull;
            ft.dwLowDateTime = t.LowPart;
            ft.dwHighDateTime = t.HighPart;
            SetFileTime(h, nullptr, nullptr, &ft);
        }
        CloseHandle(h);
    };
    make(".QeltLang.txt.a1B2c3", true);
    make(".QeltLang.txt.d4E5f6", false);
    make(".QeltLang.txt.toolong1", true);
    // Only the old temporary with a six-character suffix goes; the fresh one stays because it is
    // recent, and the old one with an eight-character suffix stays because it does not match the
    // pattern, so the count is 1.
    EXPECT_EQ(RemoveStaleTemporaries(path), 1);
    EXPECT_TRUE(PathExists(dir_ + ".QeltLang.txt.d4E5f6"));
    EXPECT_TRUE(PathExists(dir_ + ".QeltLang.txt.toolong1"));
}

TEST_F(ToolFolder, IniFileInAChineseFolderKeepsGbkOnDisk) {
    const std::string path = dir_ + "QeltCfg.ini";
    TIniFile ini(path);
    ini.WriteString("System", "Title", "中文");
    std::string bytes;
    // An OsCause tests false when there is no error.
    ASSERT_FALSE(ReadWholeFile(path, bytes));
    // The stored value is the same GBK byte sequence that the "chinese" row of the GBK test maps
    // to 中文, and reading it back gives the UTF-8 text again.
    EXPECT_NE(bytes.find("Title=\xD6\xD0\xCE\xC4"), std::string::npos);
    EXPECT_EQ(TIniFile(path).ReadString("System", "Title", ""), "中文");
}

TEST(GbkWin32, SameResultsAsTheLinuxConversion) {
    struct Row {
        const char* name;
        std::string gbk, utf8;
    } toUtf8[] = {
        {"chinese", "\xD6\xD0\xCE\xC4", "中文"},
        {"ascii", "abc", "abc"},
        {"full-width comma", "\xA3\xAC", "，"},
        {"lone lead byte at the end", "a\xD6", "a\xEF\xBF\xBD"},
        {"bad trail keeps the next byte", "\xD6\x30",
         "\xEF\xBF\xBD"
         "0"},
        {"byte FF",
         "\xFF"
         "a",
         "\xEF\xBF\xBD"
         "a"},
    };
    // Each byte that cannot start or finish a GBK character becomes U+FFFD (EF BF BD in UTF-8). A
    // bad trail byte costs only its lead byte, so the following byte is still read as itself.
    for (const Row& r : toUtf8) EXPECT_EQ(GbkToUtf8(r.gbk), r.utf8) << r.name;
    // In the other direction, a character with no GBK form and invalid UTF-8 each become a single
    // '?'.
    EXPECT_EQ(Utf8ToGbk("中文 abc"), "\xD6\xD0\xCE\xC4 abc");
    EXPECT_EQ(Utf8ToGbk("a\xF0\x9F\x98\x80"
                        "b"),
              "a?b");  // no GBK form
    EXPECT_EQ(Utf8ToGbk("a\xFF"
                        "b"),
              "a?b");  // invalid UTF-8
    EXPECT_TRUE(FitsGbk("中文"));
    EXPECT_FALSE(FitsGbk("\xF0\x9F\x98\x80"));
}

TEST(ComDevicePathWin32, PortNamesBecomeDevicePaths) {
    // Only a plain port name gets the "\\.\" device prefix; names that are already in device form,
    // other paths and the empty string come back unchanged.
    EXPECT_EQ(ComDevicePath("COM3"), "\\\\.\\COM3");
    EXPECT_EQ(ComDevicePath("\\\\.\\COM12"), "\\\\.\\COM12");
    EXPECT_EQ(ComDevicePath("//./COM12"), "//./COM12");
    EXPECT_EQ(ComDevicePath("\\\\?\\COM40"), "\\\\?\\COM40");
    EXPECT_EQ(ComDevicePath("C:\\t"), "C:\\t");
    EXPECT_EQ(ComDevicePath(""), "");
    // Passes with no checks made when the machine lists no ports.
    for (const std::string& port : ListComPorts()) EXPECT_EQ(port.rfind("COM", 0), 0u) << port;
}

// The Windows files fill the error with a Windows code and decide its kind where it happens.
void ExpectError(const std::function<void()>& fail, ErrorKind kind, unsigned long code,
                 const std::string& subject) {
    // fail must throw Error, and returning normally is reported as a failure. Kinds are compared
    // by their names so that a mismatch prints readably. A code of 0 skips the code check, and
    // other exception types escape and fail the test.
    try {
        fail();
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(ErrorKindName(e.Kind()), ErrorKindName(kind)) << e.what();
        EXPECT_EQ(e.Cause().system, OsCause::System::Windows) << e.what();
        if (code != 0) {
            EXPECT_EQ(e.Cause().code, static_cast<long>(code)) << e.what();
        }
        EXPECT_FALSE(e.Cause().Text().empty());
        EXPECT_EQ(e.Subject(), subject);
    }
}

// A settings or language file in a folder that does not exist, and a file another program
// holds without sharing.
TEST_F(ToolFolder, FileErrorsCarryTheWindowsCode) {
    const std::string noFolder = dir_ + "missing\\";
    // A missing folder gives ERROR_PATH_NOT_FOUND, and that code is classed as NotFound for both
    // the settings file and the language file, with the full file path as the subject.
    ExpectError([&] { TIniFile(noFolder + "QeltCfg.ini").WriteString("System", "Language", "0"); },
                ErrorKind::NotFound, ERROR_PATH_NOT_FOUND, noFolder + "QeltCfg.ini");
    ExpectError([&] { TLangList().WriteLanguageFile(noFolder + "QeltLang.txt"); },
                ErrorKind::NotFound, ERROR_PATH_NOT_FOUND, noFolder + "QeltLang.txt");
    const std::string held = dir_ + "QeltCfg.ini";
    // The file must exist first, because the holder opens it with OPEN_EXISTING; share mode 0 then
    // makes any other open fail with a sharing violation, which is classed as Busy.
    ASSERT_FALSE(WriteFileAtomically(held, "[System]\r\n"));
    HANDLE holder = CreateFileW(win32::Widen(held).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    ExpectError([&] { TIniFile(held).WriteString("System", "Language", "0"); }, ErrorKind::Busy,
                ERROR_SHARING_VIOLATION, held);
    CloseHandle(holder);
}

// A settings file another program holds without sharing gives no set code: the reason, with
// the file, instead of the factory code a module with another code would refuse unseen.
TEST_F(ToolFolder, AHeldSettingsFileGivesNoSetCode) {
    const std::string held = dir_ + "QeltCfg.ini";
    ASSERT_FALSE(WriteFileAtomically(held, "[System]\r\nSetCode=999999\r\n"));
    HANDLE holder = CreateFileW(win32::Widen(held).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // While the file is held, the set code reads as "" and the problem text starts with the file's
    // path followed by ": ".
    const SetCodeSetting code = ReadSetCode(TIniFile(held));
    EXPECT_EQ(code.code, "");
    EXPECT_EQ(code.problem.rfind(held + ": ", 0), 0u) << code.problem;
    EXPECT_EQ(SettingsReadProblem(TIniFile(held)), code.problem);
    CloseHandle(holder);
    // Once the handle is closed, the same file gives its stored code.
    EXPECT_EQ(ReadSetCode(TIniFile(held)).code, "999999");
}

TEST(ErrorsWin32, KindWindowsCodeAndSubject) {
    EventLoop loop;
    ExpectError(
        [&] {
            // Opening a port device that is missing gives NotFound; the code is passed as 0, so
            // any Windows code is accepted.
            TComm comm(loop);
            comm.SetCommName("\\\\.\\COM250");
            comm.OpenPort();
        },
        ErrorKind::NotFound, 0, "\\\\.\\COM250");

    // The first free loopback port of a few, held by one endpoint; a second bind is "busy".
    auto quiet = [](ByteView, const UdpBinding&) {};
    std::unique_ptr<UdpEndpoint> first;
    std::uint16_t port = 0;
    // Tries ports 41500 to 41599 in turn; a port already in use throws ESocketError and is
    // skipped, and the loop stops at the first endpoint that opens.
    for (std::uint16_t p = 41500; p < 41600 && !first; ++p) {
        auto ep = std::make_unique<UdpEndpoint>("127.0.0.1", loop, quiet, p);
        try {
            ep->Open();
            first = std::move(ep);
            port = p;
        } catch (const ESocketError&) {
        }
    }
    // No free port in the whole range fails the test here.
    ASSERT_TRUE(first);
    ExpectError(
        [&] {
            // A second endpoint on the same port while the first one is still open fails with
            // WSAEADDRINUSE, and its subject is "address:port".
            UdpEndpoint second("127.0.0.1", loop, quiet, port);
            second.Open();
        },
        ErrorKind::Busy, WSAEADDRINUSE, "127.0.0.1:" + std::to_string(port));
}

TEST(EnvironmentWin32, ValuesOfAnyLengthComeWhole) {
    struct Row {
        const char* name;
        std::size_t length;  // 0: not set
    } rows[] = {
        {"not set", 0},         {"one character", 1},           {"MAX_PATH - 1", MAX_PATH - 1},
        {"MAX_PATH", MAX_PATH}, {"MAX_PATH + 1", MAX_PATH + 1}, {"long", 5000},
    };
    for (const Row& r : rows) {
        std::wstring value;
        // Builds a value of cycling letters a to z with lengths on both sides of MAX_PATH, where a
        // fixed buffer such as the one in Env above would fail; length 0 unsets the variable and
        // expects an empty result.
        for (std::size_t i = 0; i < r.length; ++i) value += static_cast<wchar_t>(L'a' + i % 26);
        SetEnvironmentVariableW(L"BRENIK_TEST_VALUE", r.length == 0 ? nullptr : value.c_str());
        EXPECT_EQ(win32::EnvironmentValue(L"BRENIK_TEST_VALUE"), value) << r.name;
    }
    SetEnvironmentVariableW(L"BRENIK_TEST_VALUE", nullptr);
}

// -100 lies outside the Windows thread priority levels, so it marks "not reported yet".
std::atomic<int> g_udpPriority{-100};
// Is called with each started thread's role and priority and keeps only the UDP receive thread's;
// the value is atomic because the call comes from that thread.
void RecordPriority(win32::ThreadRole role, int priority) {
    if (role == win32::ThreadRole::UdpReceive) g_udpPriority.store(priority);
}

TEST(ThreadPriorityWin32, ReceiveThreadsRunRaisedSerialThreadsHigher) {
    EXPECT_EQ(win32::PriorityOf(win32::ThreadRole::UdpReceive), THREAD_PRIORITY_ABOVE_NORMAL);
    EXPECT_EQ(win32::PriorityOf(win32::ThreadRole::SerialRead), THREAD_PRIORITY_HIGHEST);
    EXPECT_EQ(win32::PriorityOf(win32::ThreadRole::SerialWrite), THREAD_PRIORITY_ABOVE_NORMAL);
    // A receive thread started by an endpoint takes its priority as it starts.
    win32::SetPriorityObserver(RecordPriority);
    EventLoop loop;
    auto quiet = [](ByteView, const UdpBinding&) {};
    bool opened = false;
    for (std::uint16_t p = 41600; p < 41700 && !opened; ++p) {
        UdpEndpoint ep("127.0.0.1", loop, quiet, p);
        try {
            ep.Open();
            opened = true;
            // Waits up to 200 × 10 ms = 2 s for the receive thread to report.
            for (int i = 0; i < 200 && g_udpPriority.load() == -100; ++i) Sleep(10);
        } catch (const ESocketError&) {
        }
    }
    // The observer is removed before the ASSERT, so a failure there does not leave it installed
    // for later tests.
    win32::SetPriorityObserver(nullptr);
    ASSERT_TRUE(opened);
    EXPECT_EQ(g_udpPriority.load(), THREAD_PRIORITY_ABOVE_NORMAL);
}

}  // namespace
}  // namespace brenik
