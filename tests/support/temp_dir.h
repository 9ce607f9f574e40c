// A temporary folder for one test, removed with everything in it at the end.
#pragma once

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace brenik::test {

class TempDir {
  public:
    TempDir() {
#ifdef _WIN32
        // A name nobody has taken yet (made by this call, so it is ours alone).
        const auto base = std::filesystem::temp_directory_path();
        for (unsigned n = static_cast<unsigned>(std::rand());; ++n) {
            const auto dir = base / ("brenik-" + std::to_string(n));
            std::error_code ec;
            if (std::filesystem::create_directory(dir, ec)) {
                path_ = dir.generic_string() + "/";
                break;
            }
            if (ec) std::abort();
        }
#else
        std::string tmpl = (std::filesystem::temp_directory_path() / "brenik-XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) std::abort();
        path_ = tmpl + "/";
#endif
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, ending in '/'.
    const std::string& path() const {
        return path_;
    }
    // The folder as a path, without the last '/'.
    std::filesystem::path Dir() const {
        return path_.substr(0, path_.size() - 1);
    }
    std::string operator/(const std::string& name) const {
        return path_ + name;
    }

  private:
    std::string path_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace brenik::test
