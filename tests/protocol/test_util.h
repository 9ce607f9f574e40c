#pragma once

#include <string>

#include "protocol/encoding.h"

namespace brenik::test {

// "C9 00 A8" -> bytes; the test data is always well formed.
inline Bytes Hex(const std::string& text) {
    return *HexTextToBytes(text);
}

}  // namespace brenik::test
