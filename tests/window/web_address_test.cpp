// Which texts of the language table the windows hand to the desktop to open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/web_address.h"

using namespace brenik;

// Each row holds a text, whether mail addresses are allowed, and whether the rule accepts it.
// Going by the rows, http and https pass, in any letter case and with spaces around them, if a
// host follows the two slashes. A mailto address passes only when its flag is set and an address
// follows.
TEST(WebAddress, OnlyWebAddressesWithAHost) {
    struct Row {
        const char* text;
        // Set when the caller lets mail addresses through: the same mailto text is refused without
        // the flag and accepted with it.
        bool mailto;
        bool ok;
    } rows[] = {
        {"http://example.org/x", false, true},
        {"  HTTPS://example.org  ", false, true},
        {"https://user@example.org:8080/p?q#f", false, true},
        {"file:///etc/passwd", false, false},
        {"/usr/bin/xterm", false, false},
        {"javascript:alert(1)", false, false},
        {"mailto:support@example.org", false, false},
        {"mailto:support@example.org", true, true},
        {"mailto:", true, false},
        {"https://", false, false},
        {"https://:80/", false, false},
        {"http:example.org", false, false},
        {"https://exa mple.org", false, false},
        {"1http://example.org", false, false},
        {"", false, false},
    };
    // Only has_value() is compared here; the returned text itself is checked once, on the line
    // below.
    for (const Row& r : rows)
        EXPECT_EQ(OpenableWebAddress(r.text, r.mailto).has_value(), r.ok) << r.text;
    // The value handed back is the address with its surrounding spaces removed, not the raw text.
    EXPECT_EQ(OpenableWebAddress("  https://example.org ", false), "https://example.org");
}

// The one way to open: the rule first; the desktop gets the trimmed address or nothing.
TEST(WebAddress, OpenHandsOnlyAllowedAddressesToTheDesktop) {
    struct Row {
        const char* name;
        const char* text;
        bool mailto;
        bool desktopSucceeds;
        std::vector<std::string> handed;
        bool result;
    } rows[] = {
        {"web address, trimmed",
         " https://example.org/x ",
         false,
         true,
         {"https://example.org/x"},
         true},
        {"refused by the rule", "file:///etc/passwd", true, true, {}, false},
        {"mail address where not allowed", "mailto:a@example.org", false, true, {}, false},
        {"the desktop fails", "mailto:a@example.org", true, false, {"mailto:a@example.org"}, false},
    };
    for (const Row& r : rows) {
        std::vector<std::string> handed;
        // The lambda stands in for the desktop: it records each address it is handed and returns
        // the row's success. So a refused text leaves handed empty, while a desktop failure still
        // shows the address went out even though the result is false.
        const bool result = OpenWebAddress(r.text, r.mailto, [&](const std::string& a) {
            handed.push_back(a);
            return r.desktopSucceeds;
        });
        EXPECT_EQ(result, r.result) << r.name;
        EXPECT_EQ(handed, r.handed) << r.name;
    }
    // With no desktop callback given, OpenWebAddress returns false even for an address the rule
    // accepts.
    EXPECT_FALSE(OpenWebAddress("https://example.org", false, nullptr));
}
