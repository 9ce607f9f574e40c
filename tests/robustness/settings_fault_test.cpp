// Saving the settings where the folder refuses the new file: a folder without write access, a
// read-only file system, a full disk. The save raises "Unable to write to <path>", the old
// file keeps every byte, and no temporary file is left behind; only a file that may itself be
// written, in a folder that refuses new files, is updated in place. (A read-only settings file and
// a save killed half-way are covered with the settings tests.)
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "tests/support/temp_dir.h"

using namespace brenik;
using brenik::test::ReadFile;
using brenik::test::TempDir;
using brenik::test::WriteFile;

namespace {

const std::string kOld = "[System]\r\nLanguage=0\r\nLocalCom=ttyS0\r\n; the user's note\r\n";

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Loads the settings, changes every value, saves; returns "" when the save failed as it must.
std::string SaveMustFail(const std::string& folder, const std::string& oldBytes) {
    const std::string path = folder + std::string(kSettingsFileName);
    const auto before = FolderEntries(folder);
    TIniFile file(path);
    Settings settings = ReadSettings(file, {false, "ttyUSB0"});
    settings.Form.ModuleIP = "10.9.8.7";
    settings.LocalCom = std::string(3000, 'p');  // far larger than the old file
    settings.Chinese = true;
    std::string problem;
    for (int which = 0; which < 2 && problem.empty(); ++which) {
        try {
            if (which == 0)
                WriteSettings(file, settings);
            else
                WriteLanguageSetting(file, true);
            problem = "the save reported success";
        } catch (const IniWriteError& e) {
            if (std::string(e.what()).rfind("Unable to write to " + path + " (", 0) != 0)
                problem = std::string("wrong text: ") + e.what();
        }
    }
    if (!problem.empty()) return problem;
    if (oldBytes.empty() ? std::filesystem::exists(path) : ReadFile(path) != oldBytes)
        return "the settings file changed";
    if (FolderEntries(folder) != before) return "files were left in the folder";
    return "";
}

// Loads the settings, changes values, saves; returns "" when the file was rewritten in place
// with the complete new content (the user's note kept) and nothing else appeared.
std::string SaveInPlace(const std::string& folder) {
    const std::string path = folder + std::string(kSettingsFileName);
    const auto before = FolderEntries(folder);
    TIniFile file(path);
    Settings settings = ReadSettings(file, {false, "ttyUSB0"});
    settings.Form.ModuleIP = "10.9.8.7";
    settings.LocalCom = std::string(3000, 'p');  // far larger than the old file
    std::string problem;
    try {
        WriteSettings(file, settings);
    } catch (const std::exception& e) {
        problem = std::string("the save failed: ") + e.what();
    }
    if (!problem.empty()) return problem;
    const std::string now = ReadFile(path);
    if (now.find("ModuleIP=10.9.8.7\r\n") == std::string::npos ||
        now.find("LocalCom=" + std::string(3000, 'p') + "\r\n") == std::string::npos ||
        now.find("; the user's note\r\n") == std::string::npos)
        return "the settings file does not hold the new values: " + now.substr(0, 200);
    if (FolderEntries(folder) != before) return "files were left in the folder";
    return "";
}

// Runs body in a child process with a mount namespace of its own (mounts vanish with it);
// the child's exit code and message tell the outcome.
void InChild(const std::function<std::string()>& body) {
    EXPECT_EXIT(
        {
            std::string problem = body();
            if (!problem.empty()) std::fprintf(stderr, "%s\n", problem.c_str());
            std::fflush(stderr);
            _exit(problem.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^$");
}

bool PrivateMounts() {
    return unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

}  // namespace

TEST(SettingsFaults, FolderWithoutWriteAccess) {
    for (const std::string& old : {kOld, std::string()}) {
        TempDir dir;
        if (!old.empty()) {
            WriteFile(dir / std::string(kSettingsFileName), old);
            // The file itself may be written: only the folder refuses the new file.
            ASSERT_EQ(chmod((dir / std::string(kSettingsFileName)).c_str(), 0666), 0);
        }
        ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
        InChild([&] {
            // Root writes anywhere: drop to an ordinary user first.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                return std::string("cannot become an ordinary user");
            // A missing file cannot be created there; an existing writable file has its
            // values updated in place.
            return old.empty() ? SaveMustFail(dir.path(), old) : SaveInPlace(dir.path());
        });
    }
}

TEST(SettingsFaults, ReadOnlyFileSystem) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a read-only mount";
    TempDir dir;
    WriteFile(dir / std::string(kSettingsFileName), kOld);
    InChild([&] {
        if (!PrivateMounts() ||
            mount(dir.path().c_str(), dir.path().c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, dir.path().c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                  nullptr) != 0)
            return std::string("cannot mount read-only");
        return SaveMustFail(dir.path(), kOld);
    });
}

TEST(SettingsFaults, FullDisk) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a small file system";
    TempDir dir;
    InChild([&] {
        if (!PrivateMounts() ||
            mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
            return std::string("cannot mount a small file system");
        WriteFile(dir / std::string(kSettingsFileName), kOld);
        // Fill the rest of the disk.
        std::FILE* f = std::fopen((dir / "filler").c_str(), "wb");
        std::vector<char> block(4096, 'x');
        while (f && std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
        }
        if (f) std::fclose(f);
        return SaveMustFail(dir.path(), kOld);
    });
}
