// What the single-copy guard's test and its first copy (guard_first_copy.cpp) agree on.
#pragma once

namespace brenik::test {

inline constexpr const wchar_t* kReady = L"BrenikGuardTestReady";
inline constexpr const wchar_t* kEnd = L"BrenikGuardTestEnd";
// Starts together: each copy says it is up (semaphore kUp) and waits for kGo.
inline constexpr const wchar_t* kUp = L"BrenikGuardTestUp";
inline constexpr const wchar_t* kGo = L"BrenikGuardTestGo";
// The first copy's exit code: kEnded plus what happened to it.
inline constexpr int kEnded = 0x10;
inline constexpr int kRestored = 0x01;
inline constexpr int kPopupInFront = 0x02;
inline constexpr int kNotFirst = 0x40;
inline constexpr int kAnswered = 0x04;  // not first: the running copy was found and asked
inline constexpr int kFirst = 0x20;     // registered and made its window

}  // namespace brenik::test
