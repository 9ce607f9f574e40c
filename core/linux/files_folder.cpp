/*
 * Chooses the folder for the program's files: the program's own folder when it is writable and
 * outside the system prefixes, else a per-user folder under $XDG_CONFIG_HOME or ~/.config, created
 * on demand.
 */
#include "core/files_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace brenik {

namespace {

std::string WithSlash(std::string s) {
    if (s.empty() || s.back() != '/') s.push_back('/');
    return s;
}

// Creates each folder up to the last slash, so a path ending in '/' creates its final folder too;
// starting at index 1 skips the root, and any failure other than EEXIST stops it.
void MakeDirs(const std::string& path) {
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (path[i] == '/') {
            std::string part = path.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return;
        }
    }
}

std::string UserConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg != nullptr && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr ? home : "/tmp") + "/.config";
    }
    std::string folder = WithSlash(base) + "brenik-tavrix-setup/";
    MakeDirs(folder);
    return folder;
}

}  // namespace

bool IsSystemFolder(const std::string& folder) {
    static constexpr const char* kPrefixes[] = {"/usr/",   "/bin/",      "/sbin/",   "/lib/",
                                                "/lib32/", "/lib64/",    "/libx32/", "/opt/",
                                                "/snap/",  "/nix/store/"};
    // The slash is added first so "/usr" matches the "/usr/" prefix while "/usrx" does not.
    const std::string f = WithSlash(folder);
    for (const char* p : kPrefixes)
        if (f.rfind(p, 0) == 0) return true;
    return false;
}

// Returns the executable's folder with its trailing slash, or "./" when /proc/self/exe cannot be
// read.
std::string ProgramFolder() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./";
    std::string path(buf, static_cast<std::size_t>(n));
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string FilesFolderFor(const std::string& programFolder) {
    return !IsSystemFolder(programFolder) && access(programFolder.c_str(), W_OK) == 0
               ? WithSlash(programFolder)
               : UserConfigFolder();
}

}  // namespace brenik
