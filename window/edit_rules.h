// The edit rules of the window's fields as pure functions: which characters a number field
// takes, and what an insertion of the user (typed, pasted, dropped, committed by an input
// method) leaves in the field. A toolkit's edit only reports the text before and after a
// change and applies the verdict. Texts are UTF-16, as both toolkits hold them.
#pragma once

#include <string>
#include <string_view>

namespace brenik {

// Which typed characters an edit takes.
enum class KeyRule { None, Digits, DigitsOrDot };

// Digits and "." (OnlyNumKeyPress of the window's description).
bool OnlyNumKeyPress(char16_t c);
// Every character from "." to "9": "/" passes too (OnlyNumOrDotKeyPress).
bool OnlyNumOrDotKeyPress(char16_t c);
bool KeyAllowed(KeyRule rule, char16_t c);

// A key typed into an edit with that rule: a printable character (not with Ctrl or Alt) that the
// rule refuses is discarded with a beep; editing keys, shortcuts and allowed characters pass.
enum class TypedKey { Pass, RefuseWithBeep };
TypedKey CheckTypedKey(KeyRule rule, std::u16string_view text, bool ctrlOrAlt);

// What an insertion of the user leaves in the field.
struct EditVerdict {
    enum Kind {
        Accept,   // the proposed text stands as it is
        Replace,  // `text` (with the cursor at `cursor`) instead of the proposed text
        Refuse,   // nothing of the insertion is kept: the text stays as it was before
    } kind = Accept;
    std::u16string text;
    int cursor = 0;
    bool beep = false;  // one beep for the insertion when a character was refused
};
// `before` is the text before the change, `proposed` the text the change would give. The
// refused characters of what was inserted are dropped; typing stops at `typingLimit` (0: none):
// what the insertion would add past it is left out. A text the program put in longer than the
// limit only takes removals. Removals always pass.
EditVerdict CheckInsertion(KeyRule rule, int typingLimit, std::u16string_view before,
                           std::u16string_view proposed);

}  // namespace brenik
