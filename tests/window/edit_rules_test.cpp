// The edit rules of the number fields as pure functions: typed keys, and every insertion of the
// user (typed, pasted, dropped, an input method's commit) against the rule and typing limit.
#include <gtest/gtest.h>

#include "window/edit_rules.h"

using namespace brenik;

// Digits lets a dot through, while DigitsOrDot lets a slash through but refuses letters and ':'.
// Backspace, delete, keys without text and Ctrl or Alt chords always pass, so editing and
// shortcuts still work, and None passes every key.
TEST(EditRules, TypedKeys) {
    struct Row {
        const char* name;
        KeyRule rule;
        std::u16string text;
        bool ctrlOrAlt;
        TypedKey want;
    } rows[] = {
        {"digit in a port", KeyRule::Digits, u"7", false, TypedKey::Pass},
        {"dot in a baud rate", KeyRule::Digits, u".", false, TypedKey::Pass},
        {"slash in a port", KeyRule::Digits, u"/", false, TypedKey::RefuseWithBeep},
        {"slash in an address", KeyRule::DigitsOrDot, u"/", false, TypedKey::Pass},
        {"letter in an address", KeyRule::DigitsOrDot, u"a", false, TypedKey::RefuseWithBeep},
        {"colon past 9", KeyRule::DigitsOrDot, u":", false, TypedKey::RefuseWithBeep},
        {"backspace", KeyRule::Digits, u"\b", false, TypedKey::Pass},
        {"delete", KeyRule::Digits, u"\x7f", false, TypedKey::Pass},
        {"no text (arrow key)", KeyRule::Digits, u"", false, TypedKey::Pass},
        {"shortcut", KeyRule::Digits, u"v", true, TypedKey::Pass},
        {"free field", KeyRule::None, u"a", false, TypedKey::Pass},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CheckTypedKey(r.rule, r.text, r.ctrlOrAlt), r.want) << r.name;
}

// CheckInsertion compares the text before and after an edit. Accept keeps the edit, Refuse
// restores the earlier text, and Replace gives the text to keep, with the cursor placed after the
// kept part of the insertion.
TEST(EditRules, Insertions) {
    using K = EditVerdict::Kind;
    struct Row {
        const char* name;
        KeyRule rule;
        int limit;
        std::u16string before, proposed;
        K kind;
        std::u16string text;  // Replace: the text kept
        int cursor;
        bool beep;
    } rows[] = {
        {"typed digit", KeyRule::Digits, 5, u"12", u"123", K::Accept, u"", 0, false},
        {"removal", KeyRule::Digits, 5, u"123", u"13", K::Accept, u"", 0, false},
        {"pasted mix keeps the allowed", KeyRule::Digits, 0, u"1", u"1a2b3", K::Replace, u"123", 3,
         true},
        {"pasted in the middle", KeyRule::DigitsOrDot, 0, u"10.0", u"10x/y.0", K::Replace, u"10/.0",
         3, true},
        {"nothing allowed: undone", KeyRule::Digits, 0, u"80", u"8abc0", K::Refuse, u"", 0, true},
        {"stops at the limit", KeyRule::Digits, 5, u"123", u"1234567", K::Replace, u"12345", 5,
         false},
        {"full field takes nothing", KeyRule::Digits, 5, u"12345", u"123456", K::Refuse, u"", 0,
         false},
        {"program text past the limit only shrinks", KeyRule::Digits, 5, u"0008234", u"00082349",
         K::Refuse, u"", 0, false},
        {"replacing a selection within the limit", KeyRule::Digits, 5, u"12345", u"19", K::Accept,
         u"", 0, false},
        {"input method commit of wide digits", KeyRule::Digits, 0, u"", u"１２", K::Refuse, u"", 0,
         true},
        {"free field takes anything", KeyRule::None, 0, u"", u"abc", K::Accept, u"", 0, false},
    };
    // Full-width digits from an input method are not taken as digits, so the whole commit is
    // refused with a beep.
    for (const Row& r : rows) {
        const EditVerdict v = CheckInsertion(r.rule, r.limit, r.before, r.proposed);
        EXPECT_EQ(v.kind, r.kind) << r.name;
        EXPECT_EQ(v.beep, r.beep) << r.name;
        // Text and cursor carry meaning only for Replace, so they are checked only there.
        if (r.kind == K::Replace) {
            EXPECT_TRUE(v.text == r.text) << r.name;
            EXPECT_EQ(v.cursor, r.cursor) << r.name;
        }
    }
}
