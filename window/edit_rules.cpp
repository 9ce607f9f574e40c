/*
 * Decides what a number field accepts, one typed key at a time and one whole insertion at a time.
 * CheckTypedKey screens a single key before the edit gets it. CheckInsertion compares the text
 * before and after any change, isolates the inserted middle, filters it through KeyAllowed and
 * trims it to the typing limit. The toolkit then applies the returned verdict. Both paths go
 * through KeyAllowed, so they refuse the same characters.
 */
#include "window/edit_rules.h"

#include <algorithm>

namespace brenik {

bool OnlyNumKeyPress(char16_t c) {
    return c == u'.' || (c >= u'0' && c <= u'9');
}

bool OnlyNumOrDotKeyPress(char16_t c) {
    return c >= u'.' && c <= u'9';
}

bool KeyAllowed(KeyRule rule, char16_t c) {
    switch (rule) {
        case KeyRule::Digits:
            return OnlyNumKeyPress(c);
        case KeyRule::DigitsOrDot:
            return OnlyNumOrDotKeyPress(c);
        case KeyRule::None:
            break;
    }
    return true;
}

TypedKey CheckTypedKey(KeyRule rule, std::u16string_view text, bool ctrlOrAlt) {
    // A rule of None, a Ctrl or Alt chord, or text that is not exactly one UTF-16 unit passes
    // untouched.
    if (rule == KeyRule::None || ctrlOrAlt || text.size() != 1) return TypedKey::Pass;
    const char16_t c = text[0];
    if (c < 0x20 || c == 0x7f) return TypedKey::Pass;  // an editing key
    return KeyAllowed(rule, c) ? TypedKey::Pass : TypedKey::RefuseWithBeep;
}

EditVerdict CheckInsertion(KeyRule rule, int typingLimit, std::u16string_view before,
                           std::u16string_view input) {
    // The change replaced the middle of the text before it by the middle of `input`.
    std::size_t head = 0;
    const std::size_t shorter = std::min(before.size(), input.size());
    while (head < shorter && before[head] == input[head]) ++head;
    std::size_t tail = 0;
    // The tail scan stops at shorter - head so head and tail never overlap: before "12" and input
    // "112" give head 1, tail 1 and inserted "1".
    while (tail < shorter - head &&
           before[before.size() - 1 - tail] == input[input.size() - 1 - tail])
        ++tail;
    const std::u16string_view inserted = input.substr(head, input.size() - head - tail);
    EditVerdict v;
    if (inserted.empty()) return v;  // only a removal

    std::u16string kept;
    kept.reserve(inserted.size());
    for (char16_t c : inserted)
        if (KeyAllowed(rule, c)) kept += c;
    v.beep = kept.size() != inserted.size();

    // rest counts the characters of input that were not inserted: with limit 5, before "123" and
    // "4567" pasted at the end, rest is 3 and only "45" is kept.
    const std::size_t rest = input.size() - inserted.size();
    if (typingLimit > 0 && rest + kept.size() > static_cast<std::size_t>(typingLimit))
        kept.resize(rest >= static_cast<std::size_t>(typingLimit) ? 0 : typingLimit - rest);

    if (kept == inserted) return v;
    // Nothing kept and nothing removed would leave the text as before, so Refuse; if the insertion
    // replaced a selection, rest is shorter and Replace still applies the removal.
    if (kept.empty() && rest == before.size()) {  // nothing changes: undone
        v.kind = EditVerdict::Refuse;
        return v;
    }
    v.kind = EditVerdict::Replace;
    v.text = std::u16string(input.substr(0, head)) + kept +
             std::u16string(input.substr(input.size() - tail));
    // The cursor lands right after the kept characters.
    v.cursor = static_cast<int>(head + kept.size());
    return v;
}

}  // namespace brenik
