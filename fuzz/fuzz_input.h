// Reads a fuzz input from the front as a simple sequence of commands, so that seed files can
// be written by hand: one byte, a 16-bit little-endian number, a run of bytes, a text with a
// length byte in front. Past the end everything reads as zero / empty, and a run of bytes is
// filled up with zeros (at most kZeroFill of them per input, so that one input stays cheap).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/encoding.h"

namespace brenik::fuzz {

class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Empty() const { return pos_ >= size_; }

    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint16_t U16() {
        auto lo = Byte();
        return static_cast<std::uint16_t>(lo | Byte() << 8);
    }
    static constexpr std::size_t kZeroFill = 8192;

    // `n` bytes: as many as the input still has, then zeros while the fill allowance lasts.
    Bytes Take(std::size_t n) {
        std::size_t have = std::min(n, size_ - pos_);
        Bytes b(data_ + pos_, data_ + pos_ + have);
        pos_ += have;
        std::size_t fill = std::min(n - have, zeroFill_);
        zeroFill_ -= fill;
        b.resize(have + fill);
        return b;
    }
    // A length byte, then that many bytes (as many as there are).
    std::string Text() {
        std::size_t n = Byte();
        std::size_t have = std::min(n, size_ - pos_);
        std::string s(reinterpret_cast<const char*>(data_ + pos_), have);
        pos_ += have;
        return s;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::size_t zeroFill_ = kZeroFill;
};

}  // namespace brenik::fuzz
