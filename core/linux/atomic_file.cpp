/*
 * Writes whole files through a temporary file and a rename, and reads whole files up to a size
 * limit. WriteErrno resolves links with LinkTarget, writes a locked temporary beside the target
 * and syncs it. It then renames the temporary over the target, or publishes it with PublishNew
 * when the target must not exist, and syncs the folder. Where no temporary can be made it rewrites
 * the file in place. RemoveStaleTemporaries finds leftover temporaries by their name pattern and
 * skips any whose lock a running save still holds.
 */
#include "core/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace brenik {

namespace {

constexpr int kMaxLinkHops = 40;

// Returns the parent folder without a trailing slash: "/a/b" gives "/a", "/b" gives "/" and "b"
// gives ".".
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

// Loops because write may take fewer bytes than asked, and retries after EINTR; returns 0 or the
// failing call's errno.
int WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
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

// Makes a rename in this folder durable; a failure to open or sync is ignored and changes no
// result.
void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// Moves tmp to path unless path exists. renameat2 with RENAME_NOREPLACE where the kernel and
// the file system have it; else link() (which file systems without hard links refuse); else
// a check followed by a rename.
int PublishNew(const std::string& tmp, const std::string& path) {
    // A taken path fails here with EEXIST; only the three errors that mean the call or flag is
    // unsupported go on to the fallbacks.
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // A hard link leaves tmp in place, so it is unlinked once path exists.
    if (::link(tmp.c_str(), path.c_str()) == 0) {
        ::unlink(tmp.c_str());
        return 0;
    }
    if (errno == EEXIST) return EEXIST;
    if (PathExists(path)) return EEXIST;
    if (::rename(tmp.c_str(), path.c_str()) != 0) return errno;
    return 0;
}

// Rewrites an existing regular file in place with the complete new content.
int RewriteInPlace(const std::string& path, std::string_view bytes) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a reader; the S_ISREG check below then
    // refuses it.
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = EINVAL;
    // Room for the whole new content first, where the file system can promise it, so that a
    // full disk fails before a byte is changed.
    if (err == 0 && static_cast<std::uint64_t>(st.st_size) < bytes.size()) {
        int r = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes.size()));
        // File systems without fallocate support answer EOPNOTSUPP or EINVAL, and the write then
        // goes ahead without the reservation.
        if (r != 0 && r != EOPNOTSUPP && r != EINVAL) err = r;
    }
    if (err == 0 && ::lseek(fd, 0, SEEK_SET) < 0) err = errno;
    if (err == 0) err = WriteAll(fd, bytes);
    // Cuts off the old tail when the new content is shorter: 100 old bytes and 40 new leave a
    // 40-byte file.
    if (err == 0 && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) err = errno;
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    return err;
}

}  // namespace

// Follows a chain of symbolic links for up to kMaxLinkHops and returns the last path reached; a
// relative target is joined to the link's folder, so link /a/b pointing at c gives /a/c. A path
// that is no link, or is missing, comes back unchanged.
std::string LinkTarget(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        char buf[PATH_MAX];
        ssize_t n = ::readlink(current.c_str(), buf, sizeof buf - 1);
        if (n <= 0) return current;  // no link (or nothing there)
        std::string target(buf, static_cast<std::size_t>(n));
        current = target[0] == '/' ? target : FolderOf(current) + "/" + target;
    }
    return current;
}

// Walks the same chain as LinkTarget. A path that is no link passes at once. Each link must belong
// to this user or to its folder's owner, and allMine turns false on a link of someone else. A
// missing end is allowed only when every link passed was this user's. An existing end reached
// through links must be a regular file of this user. After kMaxLinkHops + 1 steps the result is
// ELOOP.
int CheckLinksBeforeWrite(const std::string& path, bool* allMineOut) {
    std::string current = path;
    bool ownLinks = true;
    bool& allMine = allMineOut != nullptr ? *allMineOut : ownLinks;
    allMine = true;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT) return errno;
            // Nothing there: a new file, where only this user's own links may lead.
            return hop == 0 || allMine ? 0 : EACCES;
        }
        if (!S_ISLNK(st.st_mode)) {
            if (hop == 0) return 0;
            if (!S_ISREG(st.st_mode)) return EINVAL;
            return st.st_uid == ::geteuid() ? 0 : EACCES;
        }
        struct stat folder {};
        if (::stat(FolderOf(current).c_str(), &folder) != 0) return errno;
        if (st.st_uid != ::geteuid() && st.st_uid != folder.st_uid) return EACCES;
        if (st.st_uid != ::geteuid()) allMine = false;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), buf, sizeof buf - 1);
        if (n <= 0) return n < 0 ? errno : EACCES;
        std::string target(buf, static_cast<std::size_t>(n));
        current = target[0] == '/' ? target : FolderOf(current) + "/" + target;
    }
    return ELOOP;
}

namespace {

// Both the given and the resolved path are refused when empty or ending in a slash.
int WriteErrno(const std::string& linkPath, std::string_view bytes, bool replaceExisting) {
    if (linkPath.empty() || linkPath.back() == '/') return EISDIR;
    const std::string path = LinkTarget(linkPath);
    if (path.empty() || path.back() == '/') return EISDIR;
    const std::string folder = FolderOf(path);

    // A new file gets 0644; a replaced one keeps its permission bits, which fchmod puts on the
    // temporary below.
    mode_t mode = 0644;
    bool exists = false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!replaceExisting) return EEXIST;
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (!S_ISREG(st.st_mode)) return EINVAL;
        mode = st.st_mode & 07777;
        exists = true;
    } else if (!replaceExisting && PathExists(linkPath)) {
        return EEXIST;
    }

    // mkostemp fills the six X's with letters and digits, the pattern RemoveStaleTemporaries
    // matches.
    std::string tmpl = folder + "/." + BaseName(path) + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        // No temporary file beside it (a folder the user may not write): a writable file
        // is rewritten in place.
        if (exists && (err == EACCES || err == EPERM || err == EROFS) &&
            ::access(path.c_str(), W_OK) == 0)
            return RewriteInPlace(path, bytes);
        return err;
    }
    const std::string tmp(name.data());
    // Marks the temporary file as in use, so that a later start does not take it for one
    // left by a killed save.
    (void)::flock(fd, LOCK_EX | LOCK_NB);

    // File systems without permission bits refuse fchmod; the file is still written.
    (void)::fchmod(fd, mode);
    int err = WriteAll(fd, bytes);
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    // The content is synced before the rename, so the rename publishes bytes already on disk.
    if (err == 0) {
        if (replaceExisting) {
            if (::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
        } else {
            err = PublishNew(tmp, path);
        }
    }
    // The descriptor, and with it the lock, is closed only after the rename; a failed write
    // removes the temporary, and a successful one syncs the folder so the rename persists.
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) ::unlink(tmp.c_str());
    if (err == 0) SyncFolder(folder);
    return err;
}

// Refuses folders, non-regular files and files over maxBytes before reading. bytes is empty after
// an open failure, but may hold part of the content when a later read fails.
int ReadErrno(const std::string& path, std::string& bytes, std::size_t maxBytes) {
    bytes.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (!S_ISREG(st.st_mode))
        err = EINVAL;
    else if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
        err = EFBIG;
    if (err != 0) {
        ::close(fd);
        return err;
    }
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        if (n == 0) break;
        // Checked again for each chunk because the file can grow after fstat.
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            err = EFBIG;  // grew while read
            break;
        }
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return err;
}

}  // namespace

OsCause WriteFileAtomically(const std::string& path, std::string_view bytes, bool replaceExisting) {
    return OsCause::Errno(WriteErrno(path, bytes, replaceExisting));
}

OsCause ReadWholeFile(const std::string& path, std::string& bytes, std::size_t maxBytes) {
    return OsCause::Errno(ReadErrno(path, bytes, maxBytes));
}

bool PathExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Removes temporaries of the resolved target that are at least minAgeSeconds old and owned by this
// user, and returns how many it removed. Names must be the prefix plus exactly six letters or
// digits. A folder that cannot be opened gives 0.
int RemoveStaleTemporaries(const std::string& path, int minAgeSeconds) {
    const std::string target = LinkTarget(path);
    const std::string folder = FolderOf(target);
    const std::string prefix = "." + BaseName(target) + ".";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return 0;
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        bool pattern = true;
        for (std::size_t i = prefix.size(); i < name.size(); ++i) {
            const char c = name[i];
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
                pattern = false;
        }
        if (!pattern) continue;
        const std::string full = folder + "/" + name;
        // O_NOFOLLOW makes an entry that is a link fail to open, so it is skipped.
        int fd = ::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        const bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                          st.st_uid == ::geteuid() && now - st.st_mtime >= minAgeSeconds;
        // A save in progress holds the lock on its temporary file.
        if (ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(full.c_str()) == 0) ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

}  // namespace brenik
