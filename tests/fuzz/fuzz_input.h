// What the fuzz targets share: the input read as the values a case needs, and the one way
// a property fails. The fuzzer's bytes are taken from the front; an input that runs out
// reads as zeros, so every input is a case.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "core/text.h"

typedef std::basic_string<wchar16> WideText;

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t Unit() {
    const uint16_t low = Byte();
    return static_cast<uint16_t>(low | (Byte() << 8));
  }
  uint32_t Word() {
    const uint32_t low = Unit();
    return low | (static_cast<uint32_t>(Unit()) << 16);
  }

  // Bytes up to a 0 byte (taken, not kept) or the end of the input.
  std::string Narrow() {
    std::string text;
    while (at_ < size_) {
      const uint8_t b = data_[at_++];
      if (b == 0) break;
      text += static_cast<char>(b);
    }
    return text;
  }
  // Little-endian units up to a 0 unit or the end of the input.
  WideText Wide() {
    WideText text;
    while (at_ + 1 < size_) {
      const uint16_t u = Unit();
      if (u == 0) break;
      text += static_cast<wchar16>(u);
    }
    if (at_ + 1 == size_) ++at_;  // an odd last byte is no unit
    return text;
  }
  // The rest as one text, 0 bytes included: for a target that splits it itself.
  std::string Rest() {
    std::string text(reinterpret_cast<const char*>(data_) + at_, size_ - at_);
    at_ = size_;
    return text;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// A text for a message: printable ASCII as it is, every other unit as \x{..}.
template <typename Text>
std::string Shown(const Text& text) {
  std::string out;
  char hex[16];
  for (auto c : text) {
    const uint32_t u = static_cast<uint32_t>(c) & (sizeof c == 1 ? 0xFF : 0xFFFFFFFF);
    if (u >= 0x20 && u < 0x7F && u != '\\') {
      out += static_cast<char>(u);
    } else {
      snprintf(hex, sizeof hex, "\\x{%X}", static_cast<unsigned>(u));
      out += hex;
    }
  }
  return out;
}

// A property that does not hold: said on stderr, then the run ends as a crash, so that
// libFuzzer keeps the input and the corpus replay fails.
inline void Expect(bool holds, const std::string& what) {
  if (holds) return;
  fprintf(stderr, "property failed: %s\n", what.c_str());
  fflush(stderr);
  abort();
}
