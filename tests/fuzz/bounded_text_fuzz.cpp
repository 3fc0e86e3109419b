// The bounded writes of texts into fixed buffers, for any texts and any capacity: nothing
// is written at or past the capacity, the result is always terminated, and it is the plain
// result (the copy, the parts one after the other, "%d") where that fits. Where it does
// not, a copy keeps what fits and says so; a path or a number is never cut: it is empty.
//
// Input: which write (1 byte), the capacity (2 bytes, up to 599), which texts are absent
// (1 byte of bits), then the texts, each up to its 0: UTF-16 units for the wide copy,
// bytes for the others; a number's 4 bytes.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "core/text.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/guarded_buffer.h"

namespace {

std::string Capacity(size_t capacity) { return " into " + std::to_string(capacity); }

template <typename Unit>
void CheckCopy(bool (*copy)(Unit*, size_t, const Unit*), const char* name, size_t capacity,
               const std::basic_string<Unit>* src) {
  typedef std::basic_string<Unit> Text;
  GuardedBuffer<Unit> out(capacity, {src});
  const std::string what = std::string(name) + " of " +
                           (src ? "\"" + Shown(*src) + "\"" : std::string("no text")) +
                           Capacity(capacity);
  const bool whole = !src || src->size() + 1 <= capacity;
  const bool answer = copy(out.out(), capacity, src ? src->c_str() : nullptr);
  Expect(out.GuardsIntact(), what + ": nothing written at or past the capacity");
  if (capacity == 0) {
    Expect(!answer && out.Untouched(), what + ": no room, nothing written, false");
    return;
  }
  Expect(out.Terminated(), what + ": terminated");
  Expect(answer == whole, what + ": true only when nothing was cut");
  const Text kept = src ? src->substr(0, capacity - 1) : Text();
  Expect(out.text() == kept, what + ": as much of it as fits");
}

void CheckJoin(FuzzInput& in, size_t capacity, uint8_t absent) {
  std::string parts[4];
  const std::string* given[4];
  std::string whole;
  for (int i = 0; i < 4; ++i) {
    parts[i] = in.Narrow();
    given[i] = absent & (1 << i) ? nullptr : &parts[i];
    if (given[i]) whole += parts[i];
  }
  GuardedBuffer<char> out(capacity, {given[0], given[1], given[2], given[3]});
  const std::string what = "JoinPath of \"" + Shown(whole) + "\"" + Capacity(capacity);
  const bool fits = whole.size() + 1 <= capacity;
  auto text = [&](int i) { return given[i] ? given[i]->c_str() : nullptr; };
  const bool answer = JoinPath(out.out(), capacity, text(0), text(1), text(2), text(3));
  Expect(out.GuardsIntact(), what + ": nothing written at or past the capacity");
  Expect(answer == fits, what + ": true only when the whole path fits");
  if (capacity == 0) {
    Expect(out.Untouched(), what + ": no room, nothing written");
    return;
  }
  Expect(out.Terminated(), what + ": terminated");
  Expect(out.text() == (fits ? whole : std::string()), what + ": the whole path or none");
}

void CheckDecimal(int32_t value, size_t capacity) {
  long long v = value;
  std::string plain;
  if (v < 0) v = -v;
  do {
    plain.insert(plain.begin(), static_cast<char>('0' + v % 10));
    v /= 10;
  } while (v);
  if (value < 0) plain.insert(plain.begin(), '-');
  const WideText expected(plain.begin(), plain.end());
  GuardedBuffer<wchar16> out(capacity, {&expected});
  const std::string what = "FormatDecimal of " + plain + Capacity(capacity);
  FormatDecimal(out.out(), capacity, value);
  Expect(out.GuardsIntact(), what + ": nothing written at or past the capacity");
  if (capacity == 0) {
    Expect(out.Untouched(), what + ": no room, nothing written");
    return;
  }
  Expect(out.Terminated(), what + ": terminated");
  const bool fits = plain.size() + 1 <= capacity;
  Expect(out.text() == (fits ? expected : WideText()), what + ": the whole number or none");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const uint8_t write = in.Byte() % 4;
  // Small capacities are where the edges are; up to 599 reaches past every path's room.
  const size_t capacity = in.Unit() % 600;
  const uint8_t absent = in.Byte();
  switch (write) {
    case 0: {
      const WideText src = in.Wide();
      CheckCopy<wchar16>(CopyWide, "CopyWide", capacity, absent & 1 ? nullptr : &src);
      break;
    }
    case 1: {
      const std::string src = in.Narrow();
      CheckCopy<char>(CopyNarrow, "CopyNarrow", capacity, absent & 1 ? nullptr : &src);
      break;
    }
    case 2:
      CheckJoin(in, capacity, absent);
      break;
    case 3:
      CheckDecimal(static_cast<int32_t>(in.Word()), capacity % 16);
      break;
  }
  return 0;
}
