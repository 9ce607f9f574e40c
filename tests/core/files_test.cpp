// Whole-file writes and reads on every kind of file system and path, stale temporary files,
// and where the files live.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/atomic_file.h"
#include "core/files_folder.h"
#include "tests/support/temp_dir.h"

namespace brenik {
namespace {

namespace fs = std::filesystem;

using test::TempDir;

// Reads in binary mode through rdbuf, so CR LF pairs and NUL bytes come back exactly as stored; a
// file that cannot be opened yields an empty string.
std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Binary mode keeps "\r\n" as written. The temporary stream is closed at the end of the statement,
// so the file is complete before the next line reads it.
void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Names in a folder other than the ones expected: temporary files left behind.
std::vector<std::string> Leftovers(const fs::path& dir, std::vector<std::string> expected) {
    // Each directory entry whose file name is not in the expected list is collected. An empty
    // result means the write left no temporary file beside the ones the test made.
    std::vector<std::string> extra;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename();
        if (std::find(expected.begin(), expected.end(), n) == expected.end()) extra.push_back(n);
    }
    return extra;
}

// The writes every file system must carry out: on FAT, exFAT and network mounts as well, run
// again below with hard links, RENAME_NOREPLACE and fchmod failing.
void CheckWritesOnThisFileSystem() {
    const std::string big(300000, 'x');
    // The replace flag is passed as WriteFileAtomically's third argument; result is an errno
    // value, 0 for success, compared as OsCause::Errno(result).
    struct Case {
        const char* name;
        const char* before;  // content before, nullptr: no file
        bool viaLink;        // the path is a symbolic link to the file
        bool replace;
        int result;
        // A reference to one of the strings declared in this function (fresh, old or big), all of
        // which outlive the array.
        const std::string& content;  // expected content afterwards
    };
    const std::string fresh = "new content\r\n", old = "old";
    // Without replace, an existing file, whether named directly or through a link, must give
    // EEXIST and keep "old". With replace, a missing file is simply created.
    const Case cases[] = {
        {"new file", nullptr, false, false, 0, fresh},
        {"new file, one already there", "old", false, false, EEXIST, old},
        {"replace a file", "old", false, true, 0, fresh},
        {"replace a missing file", nullptr, false, true, 0, fresh},
        {"replace through a symbolic link", "old", true, true, 0, fresh},
        {"new file through a link whose file exists", "old", true, false, EEXIST, old},
        {"large file", "old", false, true, 0, big},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        const std::string file = d / "QeltCfg.ini";
        // file is the real file; path is what the write is given: the file itself, or a link to
        // it.
        const std::string path = c.viaLink ? d / "link.ini" : file;
        if (c.before) Write(file, c.before);
        // The relative target resolves inside d, the folder that holds the link.
        if (c.viaLink) fs::create_symlink("QeltCfg.ini", path);
        // Only the large case writes big; every other case writes fresh, including the EEXIST
        // cases, where the expected content "old" proves the refused write changed nothing.
        const std::string& text = &c.content == &big ? big : fresh;
        EXPECT_EQ(WriteFileAtomically(path, text, c.replace), OsCause::Errno(c.result));
        EXPECT_EQ(Read(file), c.content);
        // After the write the link must still be a link: the content reaches its target instead of
        // a new file taking the link's place.
        EXPECT_EQ(fs::is_symlink(path), c.viaLink);
        std::vector<std::string> names = {"QeltCfg.ini"};
        if (c.viaLink) names.push_back("link.ini");
        // Checked on success and on EEXIST alike, so a refused write must also leave no temporary
        // behind.
        EXPECT_TRUE(Leftovers(d.Dir(), names).empty());
    }
}

TEST(WriteFileAtomically, WritesOnThisFileSystem) {
    CheckWritesOnThisFileSystem();
}

// The same writes in a copy of this program in which link(), renameat2() and fchmod() fail
// as they do on file systems without hard links or permission bits.
TEST(WriteFileAtomically, WritesWithoutHardLinksOrPermissionBits) {
    // In the re-executed child the shim must already be active. A real link() of missing paths
    // fails with ENOENT; EPERM shows the preloaded version answered.
    if (std::getenv("BRENIK_IN_SHIM") != nullptr) {
        ASSERT_NE(::link("/nonexistent-a", "/nonexistent-b"), 0);
        ASSERT_EQ(errno, EPERM) << "the shim is not loaded";
        CheckWritesOnThisFileSystem();
        return;
    }
    // readlink does not add a terminator; the zeroed buffer and the size minus one keep one in
    // place.
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // LD_PRELOAD only takes effect when a program starts, so the child runs this same binary
    // again, filtered to this one test.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("LD_PRELOAD", BRENIK_NO_HARD_LINKS, 1);
        ::setenv("BRENIK_IN_SHIM", "1", 1);
        // A sanitizer build checks that its runtime comes first; the shim goes before it.
        std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
        ::setenv("ASAN_OPTIONS", (asan + ":verify_asan_link_order=0").c_str(), 1);
        // The child's test output goes to /dev/null; its exit status alone carries the result,
        // with 127 when execl fails.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execl(self, self,
                "--gtest_filter=WriteFileAtomically.WritesWithoutHardLinksOrPermissionBits",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The child's test run exits with 0 only when all its checks passed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// The write goes through a relative link into another folder. The target keeps its 0640 mode
// (owner read and write, group read), and no temporary is left in the target's folder.
TEST(WriteFileAtomically, LinkedFileInAnotherFolderIsReplacedThere) {
    TempDir d;
    fs::create_directory(d.Dir() / "files");
    fs::create_directory(d.Dir() / "real");
    Write(d / "real/QeltLang.txt", "old");
    fs::create_symlink("../real/QeltLang.txt", d.Dir() / "files/QeltLang.txt");
    ::chmod((d / "real/QeltLang.txt").c_str(), 0640);
    EXPECT_EQ(WriteFileAtomically(d / "files/QeltLang.txt", "new"), OsCause{});
    EXPECT_TRUE(fs::is_symlink(d.Dir() / "files/QeltLang.txt"));
    EXPECT_EQ(Read(d / "real/QeltLang.txt"), "new");
    EXPECT_EQ(fs::status(d.Dir() / "real/QeltLang.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(Leftovers(d.Dir() / "real", {"QeltLang.txt"}).empty());
    // LinkTarget joins the link's folder and its relative target without normalising, hence the
    // "files/../real" form.
    EXPECT_EQ(LinkTarget(d / "files/QeltLang.txt"), d / "files/../real/QeltLang.txt");
}

// With the folder at 0555 no new file can be made in it, but the file owned by user 65534 is still
// writable by that user, so the content must be rewritten in the existing file.
TEST(WriteFileAtomically, WritableFileInAFolderThatIsNotIsRewrittenInPlace) {
    TempDir d;
    const std::string file = d / "QeltCfg.ini";
    Write(file, "a much longer old content\n");
    // Root writes anywhere: check as an ordinary user in a child process.
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(d.Dir().c_str(), 0555), 0);
    // The child running as user 65534 exits 3 if dropping root fails, 1 if the write returns an
    // error, and 0 on success.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
            ::_exit(WriteFileAtomically(file, "new\n") ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(Read(file), "new\n");
    EXPECT_TRUE(Leftovers(d.Dir(), {"QeltCfg.ini"}).empty());
}

// A link to a character device and a FIFO are both refused with EINVAL. Each stays what it was,
// and /dev/null itself is not replaced through the link.
TEST(WriteFileAtomically, OnlyRegularFilesAreReplaced) {
    TempDir d;
    fs::create_symlink("/dev/null", d.Dir() / "null.ini");
    ASSERT_EQ(::mkfifo((d / "fifo.ini").c_str(), 0600), 0);
    EXPECT_EQ(WriteFileAtomically(d / "null.ini", "x"), OsCause::Errno(EINVAL));
    EXPECT_EQ(WriteFileAtomically(d / "fifo.ini", "x"), OsCause::Errno(EINVAL));
    EXPECT_TRUE(fs::is_symlink(d.Dir() / "null.ini"));
    EXPECT_TRUE(fs::is_fifo(d.Dir() / "fifo.ini"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(ReadWholeFile, RegularFilesOnlyWithoutBlockingAndWithinTheCap) {
    TempDir d;
    Write(d / "plain", "text");
    fs::create_symlink("/dev/zero", d.Dir() / "zero");
    ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);  // nobody writes: open would block
    { std::ofstream huge(d / "huge"); }
    // 100u << 20 is 104857600 bytes, above ReadWholeFile's default cap, so the read must give
    // EFBIG.
    fs::resize_file(d.Dir() / "huge", 100u << 20);  // sparse
    struct Case {
        const char* name;
        std::string path;
        int result;
        std::string bytes;
    } cases[] = {
        {"regular file", d / "plain", 0, "text"},
        {"link to an endless device", d / "zero", EINVAL, ""},
        {"FIFO without a writer", d / "fifo", EINVAL, ""},
        {"folder", d.Dir().string(), EISDIR, ""},
        {"100 MB", d / "huge", EFBIG, ""},
        {"missing", d / "missing", ENOENT, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Pre-filled so each case shows that a failed read leaves the output empty rather than
        // stale.
        std::string bytes = "stale";
        EXPECT_EQ(ReadWholeFile(c.path, bytes), OsCause::Errno(c.result));
        EXPECT_EQ(bytes, c.bytes);
    }
    std::string bytes;
    // A cap of 3 is one byte short of the 4-byte "text", so the read fails with EFBIG.
    EXPECT_EQ(ReadWholeFile(d / "plain", bytes, 3), OsCause::Errno(EFBIG));
}

// Only names of the form "." + "QeltCfg.ini" + "." + six letters or digits count. Of these, a file
// older than five minutes and not locked is removed; one just written or held under flock stays.
// Wrong suffix length, a hyphen, another file's prefix or a missing leading dot also keep a file.
TEST(RemoveStaleTemporaries, OnlyOurOwnOldUnlockedTemporaries) {
    TempDir d;
    Write(d / "QeltCfg.ini", "settings");
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    struct Case {
        const char* name;
        bool old;
        bool locked;  // a save in progress holds it
        bool removed;
    } cases[] = {
        {".QeltCfg.ini.a1B2c3", true, false, true},
        {".QeltCfg.ini.Zz9Yy8", false, false, false},  // a save may be writing it
        {".QeltCfg.ini.q7W8e9", true, true, false},
        {".QeltCfg.ini.Ab12Cd", true, false, true},
        {".QeltCfg.ini.bak", true, false, false},
        {".QeltCfg.ini.a1B2c3d", true, false, false},
        {".QeltCfg.ini.a-B2c3", true, false, false},
        {".QeltLang.txt.a1B2c3", true, false, false},  // another file's: its own call
        {"QeltCfg.ini.a1B2c3", true, false, false},
    };
    std::vector<int> locks;
    for (const auto& c : cases) {
        Write(d / c.name, "partial");
        if (c.old) fs::last_write_time(d.Dir() / c.name, old);
        if (c.locked) {
            int fd = ::open((d / c.name).c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            locks.push_back(fd);
        }
    }
    int expected = 0;
    for (const auto& c : cases) expected += c.removed ? 1 : 0;
    // The count returned must equal the two cases marked removed.
    EXPECT_EQ(RemoveStaleTemporaries(d / "QeltCfg.ini"), expected);
    for (const auto& c : cases) EXPECT_EQ(fs::exists(d.Dir() / c.name), !c.removed) << c.name;
    // The file the temporaries belong to is left untouched.
    EXPECT_EQ(Read(d / "QeltCfg.ini"), "settings");
    for (int fd : locks) ::close(fd);
}

// A folder is system only when it starts at the root with whole path components ("/usrlocal/" and
// "/tmp/usr/bin/" are not); a trailing slash makes no difference.
TEST(FilesFolder, SystemFoldersNeverHoldTheFiles) {
    struct Case {
        const char* folder;
        bool system;
    } cases[] = {
        {"/usr/bin/", true},
        {"/usr/local/bin", true},
        {"/bin/", true},
        {"/sbin", true},
        {"/opt/brenik/bin/", true},
        {"/lib64/", true},
        {"/snap/brenik/1/bin", true},
        {"/home/user/brenik/", false},
        {"/usrlocal/", false},
        {"/tmp/usr/bin/", false},
        {"/media/stick/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSystemFolder(c.folder), c.system) << c.folder;
}

}  // namespace
}  // namespace brenik
