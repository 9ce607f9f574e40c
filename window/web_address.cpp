/*
 * Decides whether a text may go to the desktop as an address. The text is trimmed and must hold no
 * blank or control byte. It needs a letter-led scheme before its first colon, and is accepted only
 * as http or https with a non-empty host, or as non-empty mailto where allowed. OpenWebAddress
 * calls the opener only with an accepted text.
 */
#include "window/web_address.h"

#include <cctype>

namespace brenik {

namespace {

// The cast to unsigned char keeps isspace defined for bytes above 127.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<std::string> OpenableWebAddress(std::string_view text, bool allowMailto) {
    const std::string_view s = Trimmed(text);
    if (s.empty()) return std::nullopt;
    // No blanks or control characters inside an address.
    for (unsigned char c : s)
        if (c <= 0x20 || c == 0x7f) return std::nullopt;
    const std::size_t colon = s.find(':');
    // A colon at position 0 would mean an empty scheme, so that text is refused like one without a
    // colon.
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const bool ok =
            std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
        if (!ok) return std::nullopt;
        scheme += static_cast<char>(std::tolower(c));
    }
    const std::string_view rest = s.substr(colon + 1);
    if (scheme == "http" || scheme == "https") {
        if (rest.substr(0, 2) != "//") return std::nullopt;
        std::string_view authority = rest.substr(2);
        authority = authority.substr(0, authority.find_first_of("/?#"));
        if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
            authority.remove_prefix(at + 1);
        const std::string_view host = authority.substr(0, authority.rfind(':'));
        if (host.empty()) return std::nullopt;
        return std::string(s);
    }
    if (allowMailto && scheme == "mailto" && !rest.empty()) return std::string(s);
    return std::nullopt;
}

bool OpenWebAddress(std::string_view text, bool allowMailto, const DesktopOpener& open) {
    const std::optional<std::string> address = OpenableWebAddress(text, allowMailto);
    return address && open && open(*address);
}

}  // namespace brenik
