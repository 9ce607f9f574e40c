// Which texts of the language table the windows hand to the desktop to open.
#include <gtest/gtest.h>

#include "window/web_address.h"

using namespace brenik;

TEST(WebAddress, OnlyWebAddressesWithAHost) {
    struct Row {
        const char* text;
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
    for (const Row& r : rows)
        EXPECT_EQ(OpenableWebAddress(r.text, r.mailto).has_value(), r.ok) << r.text;
    EXPECT_EQ(OpenableWebAddress("  https://example.org ", false), "https://example.org");
}
