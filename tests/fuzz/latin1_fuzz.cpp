// The host's 8-bit texts to UTF-16 and back, for any text and any capacity: a byte is
// the unit of the same value and back; a text that does not fit whole, or (to 8 bits) one
// with a unit above 0xFF, gives the empty text and false, never a cut or mixed one; no
// unit is written at or past the capacity; and what converts comes back unchanged.
//
// Input: the capacity (2 bytes, up to 599), then an 8-bit text up to a 0 byte, then
// UTF-16 units up to a 0 unit.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "core/text.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/guarded_buffer.h"

namespace {

WideText Widened(const std::string& bytes) {
  WideText wide;
  for (char c : bytes) wide += static_cast<wchar16>(static_cast<unsigned char>(c));
  return wide;
}

void CheckToWide(size_t capacity, const std::string& narrow) {
  const WideText expected = Widened(narrow);
  GuardedBuffer<wchar16> out(capacity, {&expected});
  const bool fits = narrow.size() + 1 <= capacity;
  const std::string what = "Latin1ToWide of " + std::to_string(narrow.size()) + " bytes into " +
                           std::to_string(capacity) + " units";
  Expect(Latin1ToWide(out.out(), capacity, narrow.c_str()) == fits, what + ": the answer");
  Expect(out.GuardsIntact(), what + ": nothing written at or past the capacity");
  if (capacity == 0) return;
  Expect(out.Terminated(), what + ": terminated");
  Expect(out.text() == (fits ? expected : WideText()), what + ": the whole text or none");
  if (!fits) return;

  GuardedBuffer<char> back(narrow.size() + 1, {&narrow});
  Expect(WideToLatin1(back.out(), narrow.size() + 1, out.out()) && back.text() == narrow,
         what + ": comes back to the same bytes");
}

void CheckToLatin1(size_t capacity, const WideText& wide) {
  bool latin1 = true;
  std::string expected;
  for (wchar16 u : wide) {
    if (static_cast<uint16_t>(u) > 0xFF) latin1 = false;
    expected += static_cast<char>(static_cast<uint16_t>(u) & 0xFF);
  }
  GuardedBuffer<char> out(capacity, {&expected});
  const bool converts = latin1 && wide.size() + 1 <= capacity;
  const std::string what =
      "WideToLatin1 of \"" + Shown(wide) + "\" into " + std::to_string(capacity) + " bytes";
  Expect(WideToLatin1(out.out(), capacity, wide.c_str()) == converts, what + ": the answer");
  Expect(out.GuardsIntact(), what + ": nothing written at or past the capacity");
  if (capacity == 0) return;
  Expect(out.Terminated(), what + ": terminated");
  Expect(out.text() == (converts ? expected : std::string()), what + ": the whole text or none");
  if (!converts) return;

  GuardedBuffer<wchar16> back(wide.size() + 1, {&wide});
  Expect(Latin1ToWide(back.out(), wide.size() + 1, out.out()) && back.text() == wide,
         what + ": comes back to the same units");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const size_t capacity = in.Unit() % 600;
  const std::string narrow = in.Narrow();
  const WideText wide = in.Wide();
  CheckToWide(capacity, narrow);
  CheckToLatin1(capacity, wide);
  // No source at all is the empty text and false.
  GuardedBuffer<wchar16> none(capacity, {});
  Expect(!Latin1ToWide(none.out(), capacity, nullptr) && none.GuardsIntact() &&
             (capacity == 0 || none.text().empty()),
         "Latin1ToWide of no text");
  GuardedBuffer<char> noneBack(capacity, {});
  Expect(!WideToLatin1(noneBack.out(), capacity, nullptr) && noneBack.GuardsIntact() &&
             (capacity == 0 || noneBack.text().empty()),
         "WideToLatin1 of no text");
  return 0;
}
