#include "core/gbk.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>

namespace brenik {

namespace {

constexpr const char* kGbkName = "CP936";

// One conversion descriptor per thread and direction, reset before each use.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts in, calling onBad(in, left, out) for an invalid or unconvertible sequence;
    // onBad appends a replacement and returns how many input bytes to skip (at least 1).
    template <typename OnBad>
    std::string Run(std::string_view in, OnBad onBad) {
        std::string out;
        if (!ok()) {
            for (std::size_t i = 0; i < in.size();) i += onBad(in.data() + i, in.size() - i, out);
            return out;
        }
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        std::size_t left = in.size();
        char buf[1024];
        while (left > 0) {
            char* dst = buf;
            std::size_t room = sizeof buf;
            std::size_t r = iconv(cd_, &src, &left, &dst, &room);
            out.append(buf, static_cast<std::size_t>(dst - buf));
            if (r != static_cast<std::size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (incomplete sequence at the end): replace and go on.
            std::size_t skip = onBad(src, left, out);
            if (skip > left) skip = left;
            src += skip;
            left -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

  private:
    iconv_t cd_;
};

Converter& FromGbk() {
    thread_local Converter c("UTF-8", kGbkName);
    return c;
}

Converter& ToGbk() {
    thread_local Converter c(kGbkName, "UTF-8");
    return c;
}

// Length of the UTF-8 sequence starting at p (1 for a byte that cannot start one).
std::size_t Utf8SeqLen(const char* p, std::size_t left) {
    auto b = static_cast<unsigned char>(p[0]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (n > left) return 1;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 1;
    return n;
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk, bool& clean) {
    clean = true;
    auto onBad = [&clean](const char* p, std::size_t, std::string& out) -> std::size_t {
        // Without a working converter, ASCII still passes through.
        auto b = static_cast<unsigned char>(p[0]);
        if (b < 0x80 && !FromGbk().ok()) {
            out.push_back(static_cast<char>(b));
            return 1;
        }
        out += "\xEF\xBF\xBD";
        clean = false;
        return 1;
    };
    return FromGbk().Run(gbk, onBad);
}

std::string GbkToUtf8(std::string_view gbk) {
    bool clean = true;
    return GbkToUtf8(gbk, clean);
}

std::string Utf8ToGbk(std::string_view utf8) {
    return ToGbk().Run(utf8, [](const char* p, std::size_t left, std::string& out) {
        auto b = static_cast<unsigned char>(p[0]);
        if (b < 0x80 && !ToGbk().ok()) {
            out.push_back(static_cast<char>(b));
            return std::size_t{1};
        }
        out.push_back('?');
        return Utf8SeqLen(p, left);
    });
}

bool FitsGbk(std::string_view utf8) {
    bool fits = true;
    (void)ToGbk().Run(utf8, [&fits](const char* p, std::size_t left, std::string&) {
        fits = false;
        return Utf8SeqLen(p, left);
    });
    return fits && ToGbk().ok();
}

}  // namespace brenik
