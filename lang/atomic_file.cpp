/*
 * Writes, reads and tests files with POSIX calls. WriteFileAtomically takes the target's
 * permission bits if it exists, creates a uniquely named hidden sibling with mkostemp, then
 * writes, fsyncs and closes it. It then renames that sibling over the target, or hard-links it
 * when replacing is not allowed, and fsyncs the folder so the new entry itself reaches the disk.
 * ReadWholeFile reads in 64 KiB chunks until end of file.
 */
#include "lang/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace brenik {

namespace {

// "a/b.txt" gives "a", "/x" gives "/", and "x" gives ".", so the temporary file always lands in
// the target's own folder and rename stays within one file system.
std::string FolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop advances by n and retries after EINTR
        // until every byte is out.
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

int WriteFileAtomically(const std::string& path, std::string_view bytes, bool replaceExisting) {
    if (path.empty() || path.back() == '/') return EISDIR;
    const std::string folder = FolderOf(path);

    mode_t mode = 0644;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!replaceExisting) return EEXIST;
        if (S_ISDIR(st.st_mode)) return EISDIR;
        // Masking with 07777 keeps the setuid, setgid and sticky bits as well as rwx, and drops
        // the file-type bits.
        mode = st.st_mode & 07777;
    }

    std::string tmpl = folder + "/." + BaseName(path) + ".XXXXXX";
    // mkostemp replaces the six X characters in place, so it needs a writable, NUL-terminated
    // buffer rather than the string's own storage.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    const std::string tmp(name.data());

    int err = 0;
    if (::fchmod(fd, mode) != 0) err = errno;
    if (err == 0) err = WriteAll(fd, bytes);
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    // A close error is reported only when nothing failed before it, so the first error is the one
    // returned.
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0) {
        if (replaceExisting) {
            if (::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
        } else {
            // link() fails with EEXIST when path appeared meanwhile: nothing is overwritten.
            if (::link(tmp.c_str(), path.c_str()) != 0) err = errno;
        }
    }
    // After link the temporary name is a second name for the new file, so it is removed on success
    // too; after a successful rename it no longer exists.
    if (err != 0 || !replaceExisting) ::unlink(tmp.c_str());
    if (err == 0) SyncFolder(folder);
    return err;
}

int ReadWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    char buf[65536];
    int err = 0;
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return err;
}

bool PathExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace brenik
