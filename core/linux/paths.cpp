/*
 * Answers path and stream questions with POSIX calls, giving an errno value where a call can fail
 * and 0 for success.
 */
#include "core/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace brenik {

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int CheckWritableFile(const std::string& path) {
    struct stat st {};
    // A failed stat, as when nothing is at the path, counts as writable and gives 0.
    if (::stat(path.c_str(), &st) != 0) return 0;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    // A file without any write permission bit is read-only, for root too.
    if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) return EACCES;
    return 0;
}

int ReadStream(const std::string& path, std::string& bytes) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    char buf[65536];
    int err = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            bytes.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            // errno is saved here, before close can overwrite it.
            err = errno;  // EISDIR for a folder
            break;
        }
    }
    ::close(fd);
    return err;
}

bool EndsWithSeparator(const std::string& path) {
    return !path.empty() && path.back() == '/';
}

std::string InFolder(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return EndsWithSeparator(folder) ? folder + name : folder + "/" + name;
}

int MakeFolders(const std::string& path) {
    // Makes each prefix that ends just before a '/', then the whole path, and passes over any that
    // exist (EEXIST). Starting at 1 keeps a leading '/' from giving an empty prefix. For "a/b/c"
    // this makes "a", "a/b" and then "a/b/c".
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return errno;
    }
    return IsFolder(path) ? 0 : ENOTDIR;
}

bool IsTerminal(StdStream stream) {
    // Any stream other than Out is taken as standard error.
    return ::isatty(stream == StdStream::Out ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

std::string ReservedDeviceName(const std::string&) {
    return {};
}

}  // namespace brenik
