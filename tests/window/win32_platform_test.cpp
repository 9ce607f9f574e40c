// The window layer's Windows parts under Wine: the version read back from the program file's
// version resource, and the shell's "open" handing an address to the scheme's handler.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/paths.h"
#include "core/win32/wide.h"
#include "tests/support/temp_dir.h"
#include "window/version.h"
#include "window/win32/desktop_open.h"
#include "window/win32/version_resource.h"

namespace brenik {
namespace {

std::string BesideThisProgram(const std::string& name) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::string p = win32::Narrow(path);
    return p.substr(0, p.find_last_of("\\/") + 1) + name;
}

TEST(VersionResource, ReadBackFromTheProgramFile) {
    // This test program carries the project's version resource, as the window does.
    EXPECT_EQ(GetVersionText(), "5.0.3.8");
    struct Row {
        const char* name;
        std::string file;
        std::string text;
    } rows[] = {
        {"every part on its own, no leading zeros", BesideThisProgram("version_probe_10.exe"),
         "10.0.0.65535"},
        {"no version information: empty", BesideThisProgram("version_probe_none.exe"), ""},
        {"no such file: empty", BesideThisProgram("no such program.exe"), ""},
    };
    for (const Row& r : rows) EXPECT_EQ(FileVersionText(r.file), r.text) << r.name;
}

// Runs a program beside this one and gives its exit code (-1 when it did not run).
int ExitCodeOf(const std::string& program) {
    std::wstring cmd = L"\"" + win32::Widen(BesideThisProgram(program)) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return -1;
    WaitForSingleObject(pi.hProcess, 30000);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

TEST(WindowManifest, CommonControls6AndPerMonitorDpi) {
    // Also: a program asking for administrator rights starts (Wine grants them silently).
    EXPECT_EQ(ExitCodeOf("manifest_probe.exe"), 6 * 10 + 2);
}

// A scheme of the test's own, registered for the test's time with a recorder as its handler
// (Wine looks handlers up in the machine's classes only).
class ShellOpen : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::wstring command = L"\"" +
                                     win32::Widen(BesideThisProgram("shell_open_recorder.exe")) +
                                     L"\" \"" + win32::Widen(out_) + L"\" \"%1\"";
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT,
                                  (kScheme + std::wstring(L"\\shell\\open\\command")).c_str(), 0,
                                  nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(k);
        ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, kScheme, 0, KEY_WRITE, &k), ERROR_SUCCESS);
        const wchar_t marker[] = L"";
        RegSetValueExW(k, L"URL Protocol", 0, REG_SZ, reinterpret_cast<const BYTE*>(marker),
                       sizeof marker);
        RegCloseKey(k);
    }
    void TearDown() override { RegDeleteTreeW(HKEY_CLASSES_ROOT, kScheme); }
    // What the handler was given, waiting up to 20 s for it.
    std::string Opened() const {
        std::string bytes;
        for (int i = 0; i < 200; ++i) {
            if (ReadStream(out_, bytes) == 0 && !bytes.empty()) return bytes;
            Sleep(100);
        }
        return "(the handler was not started)";
    }

    static constexpr const wchar_t* kScheme = L"brenik-shell-test";
    test::TempDir dir_;
    std::string out_ = dir_ / "opened.txt";
};

TEST_F(ShellOpen, AddressReachesTheHandlerWhole) {
    // Chinese, a query and a space: what a language file may hold after the rule took it.
    const std::string address = "brenik-shell-test://模块.invalid/路径?a=1&b=2 c";
    EXPECT_TRUE(OpenWithShell(address));
    EXPECT_EQ(Opened(), address);
}

}  // namespace
}  // namespace brenik
