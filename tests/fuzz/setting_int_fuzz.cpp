// The integers of the settings file and the dialog's size field, read from any text,
// against the reading both are meant to have: leading white space skipped, one optional
// sign, then decimal digits up to the first other character; no digits gives 0, and a
// value past the 32-bit signed range gives the nearest limit. The reference below works
// on the digits as a string, so it shares no arithmetic with the parse.
//
// Input: the size field's value when empty (4 bytes), a value to write (4 bytes), then
// the text, read both as bytes (up to a 0 byte) and as little-endian UTF-16 units (up to
// a 0 unit).
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "tests/fuzz/fuzz_input.h"
#include "ui/dialog_rules.h"

namespace {

// An integer key is read through a scratch of this many units, terminator included; what
// the docklet writes must come back whole through it.
const size_t IntReadCapacity = 20;

bool IsWhiteSpace(uint32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// `units` are the text's code values, bytes or UTF-16 units alike.
int32_t ReferenceInt(const std::vector<uint32_t>& units) {
  size_t i = 0;
  while (i < units.size() && IsWhiteSpace(units[i])) ++i;
  bool negative = false;
  if (i < units.size() && (units[i] == '+' || units[i] == '-')) negative = units[i++] == '-';
  std::string digits;
  for (; i < units.size() && units[i] >= '0' && units[i] <= '9'; ++i)
    if (!digits.empty() || units[i] != '0') digits += static_cast<char>(units[i]);
  const std::string limit = negative ? "2147483648" : "2147483647";
  if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit))
    return negative ? INT32_MIN : INT32_MAX;
  const long long magnitude = digits.empty() ? 0 : std::stoll(digits);
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

template <typename Text>
std::vector<uint32_t> CodesOf(const Text& text) {
  std::vector<uint32_t> codes;
  for (auto c : text)
    codes.push_back(static_cast<uint32_t>(c) & (sizeof c == 1 ? 0xFFu : 0xFFFFu));
  return codes;
}

// The decimal text a written value must be: a minus sign, then no leading zeros.
std::string PlainDecimal(int32_t value) {
  long long v = value;
  std::string digits;
  const bool negative = v < 0;
  if (negative) v = -v;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + v % 10));
    v /= 10;
  } while (v);
  return negative ? "-" + digits : digits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const int32_t emptySize = static_cast<int32_t>(in.Word());
  const int32_t written = static_cast<int32_t>(in.Word());
  const std::string rest = in.Rest();

  // The text as the host's 8-bit bytes, and the same bytes widened.
  const std::string narrow = rest.substr(0, rest.find('\0'));
  const int32_t narrowExpected = ReferenceInt(CodesOf(narrow));
  Expect(ParseSettingIntA(narrow.c_str()) == narrowExpected,
         "8-bit \"" + Shown(narrow) + "\" reads as " + std::to_string(narrowExpected));
  WideText widened;
  for (char c : narrow) widened += static_cast<wchar16>(static_cast<unsigned char>(c));
  Expect(ParseSettingInt(widened.c_str()) == narrowExpected,
         "widened \"" + Shown(narrow) + "\" reads as its 8-bit form does");

  // The text as UTF-16 units: a unit outside ASCII is never white space, a sign or a digit,
  // whatever its low byte.
  FuzzInput units(reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
  const WideText wide = units.Wide();
  const int32_t wideExpected = ReferenceInt(CodesOf(wide));
  Expect(ParseSettingInt(wide.c_str()) == wideExpected,
         "\"" + Shown(wide) + "\" reads as " + std::to_string(wideExpected));
  const int32_t sizeExpected = wide.empty() ? emptySize : wideExpected;
  Expect(ParseFontSizeText(wide.c_str(), emptySize) == sizeExpected,
         "size field \"" + Shown(wide) + "\" (empty gives " + std::to_string(emptySize) +
             ") reads as " + std::to_string(sizeExpected));

  // A value written to the file reads back the same through the integer read's scratch.
  wchar16 scratch[IntReadCapacity];
  FormatDecimal(scratch, IntReadCapacity, written);
  const std::string plain = PlainDecimal(written);
  Expect(WideText(scratch) == WideText(plain.begin(), plain.end()),
         std::to_string(written) + " is written as \"" + plain + "\", not \"" +
             Shown(WideText(scratch)) + "\"");
  Expect(ParseSettingInt(scratch) == written, std::to_string(written) + " reads back the same");
  return 0;
}
