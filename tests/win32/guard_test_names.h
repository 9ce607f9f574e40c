// What the single-copy guard's test and its first copy (guard_first_copy.cpp) agree on.
#pragma once

namespace brenik::test {

inline constexpr const wchar_t* kReady = L"BrenikGuardTestReady";
inline constexpr const wchar_t* kEnd = L"BrenikGuardTestEnd";
// The first copy's exit code: kEnded plus what happened to it.
inline constexpr int kEnded = 0x10;
inline constexpr int kRestored = 0x01;
inline constexpr int kPopupInFront = 0x02;
inline constexpr int kNotFirst = 0x40;

}  // namespace brenik::test
