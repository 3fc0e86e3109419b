// Our tools' command-line reader, given any command line for any of their option tables,
// against a reference reader written from what the reader promises:
//  - arguments are read in order; --check-options anywhere is taken and only marks the
//    reading; --help or -h ends it;
//  - an argument that starts with "-" and has more after it must be an option of the
//    table; any other argument is unexpected;
//  - an option that takes a value takes the next argument, unless there is none or it is
//    a long option ("--" and more): then its value is missing;
//  - a number is all of its text: one optional sign, then decimal digits only, whose value
//    lies within the table's bounds (a value past them is refused, however many digits it
//    has); a list of numbers is such numbers between commas; a choice is one of its words;
//    a colour is six hex digits after an optional "#"; a text of MAX has at most MAX units;
//  - the first fault ends the reading and is told, naming the option (or the argument);
//  - once the whole line is read, a rule refuses its option when the other option's last
//    value is the rule's value (a number by its value, as the tool takes it).
// The reader is driven as our tools drive it: each option taken by its kind in the table.
//
// Input: the table (low 2 bits of the first byte) and narrow or wide arguments (bit 7),
// then the arguments, each ending at a 0 byte. In a wide argument, byte 1 and the two
// bytes after it are one UTF-16 unit (little-endian), so any unit can be given.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "dockhost/options.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

const dockhost::OptionSpec DockTable[] = {
#include "tools/dock/options.def"
};
const dockhost::OptionSpec SoakTable[] = {
#include "tools/soak/options.def"
};
const dockhost::OptionSpec FaceTable[] = {
#include "tools/face/options.def"
};
// What no tool's table has yet: signed bounds at the reader's widest (18 digits), a text of no
// length, a text of any length, a rule on a choice.
const dockhost::OptionSpec EdgeTable[] = {
    // clang-format off
KESTRUNE_OPTION("--wide", "number -999999999999999999 999999999999999999")
KESTRUNE_OPTION("--delta", "number -5 5")
KESTRUNE_OPTION("--list", "numbers -3 3")
KESTRUNE_OPTION("--none", "text 0")
KESTRUNE_OPTION("--note", "text")
KESTRUNE_OPTION("--mode", "choice on off")
KESTRUNE_OPTION("--flag", "")
KESTRUNE_RULE("--flag", "--mode off", "--flag needs --mode on")
KESTRUNE_RULE("--note", "--delta -1", "--note needs a delta other than -1")
    // clang-format on
};

struct Table {
  const dockhost::OptionSpec* rows;
  size_t size;
};
template <size_t N>
Table TableOf(const dockhost::OptionSpec (&rows)[N]) {
  return {rows, N};
}

// ---- the reference reader ----

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    const size_t space = text.find(' ', at);
    const size_t end = space == std::string::npos ? text.size() : space;
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

template <typename Char>
bool IsAscii(const std::basic_string<Char>& text, const std::string& ascii) {
  if (text.size() != ascii.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (static_cast<uint32_t>(text[i]) != static_cast<unsigned char>(ascii[i])) return false;
  return true;
}

// As messages show a text: printable ASCII kept, anything else '?'.
template <typename Char>
std::string MessageText(const std::basic_string<Char>& text) {
  std::string out;
  for (Char c : text) {
    const long long u = static_cast<long long>(c);
    out += u >= 1 && u <= 0x7E ? static_cast<char>(u) : '?';
  }
  return out;
}

struct WholeNumber {
  bool isNumber = false;  // sign and digits only
  std::string digits;     // significant digits, "" for zero
  bool negative = false;
};

template <typename Char>
WholeNumber ReadNumber(const std::basic_string<Char>& text) {
  WholeNumber n;
  size_t i = 0;
  if (!text.empty() && (text[0] == Char('+') || text[0] == Char('-'))) {
    n.negative = text[0] == Char('-');
    i = 1;
  }
  if (i == text.size()) return n;
  for (; i < text.size(); ++i) {
    const uint32_t u = static_cast<uint32_t>(text[i]);
    if (u < '0' || u > '9') return n;
    if (!n.digits.empty() || u != '0') n.digits += static_cast<char>(u);
  }
  n.isNumber = true;
  if (n.digits.empty()) n.negative = false;
  return n;
}

// The value when it has at most 19 digits (a 64-bit magnitude); `huge` otherwise.
bool ValueOf(const WholeNumber& n, long long* value, bool* huge) {
  *huge = n.digits.size() > 19;
  if (*huge) return false;
  unsigned long long magnitude = 0;
  for (char d : n.digits) magnitude = magnitude * 10 + static_cast<unsigned>(d - '0');
  if (magnitude > (1ull << 63)) return false;  // beyond every bound there is
  *value = n.negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
  if (!n.negative && magnitude == (1ull << 63)) return false;
  return true;
}

long long Bound(const std::string& word) {
  long long v = 0;
  bool huge = false;
  ValueOf(ReadNumber(word), &v, &huge);
  return v;
}

struct Judged {
  bool ok = false;
  bool hugeNumber = false;  // refused as a number of 20 or more digits
  std::string value;        // as the tool holds it: a number in plain decimal
};

template <typename Char>
Judged JudgeNumber(const std::basic_string<Char>& text, long long low, long long high) {
  Judged j;
  const WholeNumber n = ReadNumber(text);
  long long v = 0;
  if (!n.isNumber) return j;
  if (!ValueOf(n, &v, &j.hugeNumber)) return j;
  j.ok = v >= low && v <= high;
  if (j.ok) j.value = std::to_string(v);
  return j;
}

template <typename Char>
Judged Judge(const std::vector<std::string>& takes, const std::basic_string<Char>& value) {
  typedef std::basic_string<Char> Text;
  const std::string& kind = takes[0];
  Judged j;
  if (kind == "number") return JudgeNumber(value, Bound(takes[1]), Bound(takes[2]));
  j.value = Shown(value);
  if (kind == "numbers") {
    size_t at = 0;
    for (;;) {
      const size_t comma = value.find(Char(','), at);
      const Judged part =
          JudgeNumber(Text(value, at, comma == Text::npos ? Text::npos : comma - at),
                      Bound(takes[1]), Bound(takes[2]));
      j.hugeNumber = j.hugeNumber || part.hugeNumber;
      if (!part.ok) return j;
      if (comma == Text::npos) break;
      at = comma + 1;
    }
    j.ok = true;
  } else if (kind == "choice") {
    for (size_t i = 1; i < takes.size(); ++i) j.ok = j.ok || IsAscii(value, takes[i]);
  } else if (kind == "colour") {
    const size_t first = !value.empty() && value[0] == Char('#') ? 1 : 0;
    j.ok = value.size() == first + 6;
    for (size_t i = first; j.ok && i < value.size(); ++i) {
      const uint32_t u = static_cast<uint32_t>(value[i]);
      j.ok = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    }
  } else if (kind == "text" && takes.size() == 2) {
    j.ok = value.size() <= static_cast<size_t>(Bound(takes[1]));
  } else {
    j.ok = true;  // a text of any length, a folder, a file
  }
  return j;
}

struct Outcome {
  enum End { Run, Help, Refused } end = Run;
  bool checking = false;
  std::vector<std::pair<std::string, std::string>> taken;  // each option, its value
  std::string message;                                     // how a refusal's message begins
  bool hugeNumber = false;
};

template <typename Char>
bool IsLongOption(const std::basic_string<Char>& text) {
  return text.size() > 2 && text[0] == Char('-') && text[1] == Char('-');
}

template <typename Char>
Outcome ReferenceRead(const Table& table, const std::vector<std::basic_string<Char>>& arguments) {
  Outcome o;
  auto refuse = [&](const std::string& message) {
    o.end = Outcome::Refused;
    o.message = "fuzz: " + message;
    return o;
  };
  for (size_t i = 0; i < arguments.size();) {
    const std::basic_string<Char>& a = arguments[i++];
    if (IsAscii(a, "--check-options")) {
      o.checking = true;
      continue;
    }
    if (IsAscii(a, "--help") || IsAscii(a, "-h")) {
      o.end = Outcome::Help;
      return o;
    }
    if (a.size() < 2 || a[0] != Char('-'))
      return refuse("unexpected argument \"" + MessageText(a) + "\"");
    const dockhost::OptionSpec* spec = nullptr;
    for (size_t r = 0; r < table.size; ++r)
      if (!table.rows[r].message && IsAscii(a, table.rows[r].name)) spec = &table.rows[r];
    if (!spec) return refuse(MessageText(a) + " is not an option");
    const std::vector<std::string> takes = Words(spec->takes);
    if (takes.empty()) {
      o.taken.emplace_back(spec->name, "");
      continue;
    }
    if (i == arguments.size() || IsLongOption(arguments[i]))
      return refuse(std::string(spec->name) + " needs a value");
    const Judged j = Judge(takes, arguments[i++]);
    if (!j.ok) {
      o.hugeNumber = j.hugeNumber;
      return refuse(std::string(spec->name) + " needs a valid value");
    }
    o.taken.emplace_back(spec->name, j.value);
  }
  for (size_t r = 0; r < table.size; ++r) {
    const dockhost::OptionSpec& rule = table.rows[r];
    if (!rule.message) continue;
    const std::vector<std::string> when = Words(rule.takes);
    bool given = false;
    const std::string* last = nullptr;
    for (const auto& t : o.taken) {
      if (t.first == rule.name) given = true;
      if (t.first == when[0]) last = &t.second;
    }
    if (!given || !last) continue;
    // The other option's value as the tool takes it: a number by its value.
    std::string meant = when[1];
    for (size_t s = 0; s < table.size; ++s)
      if (!table.rows[s].message && when[0] == table.rows[s].name &&
          Words(table.rows[s].takes)[0] == "number")
        meant = std::to_string(Bound(when[1]));
    if (*last == meant) return refuse(rule.message);
  }
  return o;
}

// ---- the reader under test, driven as a tool drives it ----

template <typename Char, size_t N>
Outcome ReaderRead(const dockhost::OptionSpec (&rows)[N],
                   const std::vector<std::basic_string<Char>>& arguments, std::string* error) {
  const Table table = TableOf(rows);
  dockhost::OptionReader<Char> reader("fuzz", arguments, rows);
  Outcome o;
  while (reader.Next()) {
    const dockhost::OptionSpec* spec = nullptr;
    for (size_t r = 0; r < table.size; ++r)
      if (!table.rows[r].message && reader.Is(table.rows[r].name)) spec = &table.rows[r];
    if (!spec) {
      reader.Unknown();
      continue;
    }
    const std::vector<std::string> takes = Words(spec->takes);
    if (takes.empty()) {
      o.taken.emplace_back(spec->name, "");
    } else if (takes[0] == "number") {
      long long v = 0;
      if (reader.Number(&v)) o.taken.emplace_back(spec->name, std::to_string(v));
    } else {
      std::basic_string<Char> v;
      if (reader.Value(&v)) o.taken.emplace_back(spec->name, Shown(v));
    }
  }
  o.checking = reader.checking();
  o.end = reader.failed() ? Outcome::Refused : reader.complete() ? Outcome::Run : Outcome::Help;
  *error = reader.error();
  return o;
}

std::string Said(const Outcome& o) {
  std::string out = o.end == Outcome::Run ? "run" : o.end == Outcome::Help ? "help" : "refused";
  if (o.checking) out += " (checking)";
  for (const auto& t : o.taken) out += ", " + t.first + (t.second.empty() ? "" : " " + t.second);
  return out;
}

template <typename Char, size_t N>
void Compare(const dockhost::OptionSpec (&rows)[N],
             const std::vector<std::basic_string<Char>>& arguments) {
  const Outcome expected = ReferenceRead(TableOf(rows), arguments);
  std::string error;
  const Outcome got = ReaderRead(rows, arguments, &error);
  std::string line;
  for (const auto& a : arguments) line += " \"" + Shown(a) + "\"";
  const bool same = got.end == expected.end && got.checking == expected.checking &&
                    got.taken == expected.taken &&
                    (expected.end != Outcome::Refused ||
                     error.compare(0, expected.message.size(), expected.message) == 0);
  Expect(same, "the command line" + line + ": expected " + Said(expected) +
                   (expected.end == Outcome::Refused ? " (\"" + expected.message + "...\")" : "") +
                   ", the reader " + Said(got) + (error.empty() ? "" : " (\"" + error + "\")"));
}

template <typename Char>
void CompareWith(int table, const std::vector<std::basic_string<Char>>& arguments) {
  switch (table) {
    case 0:
      return Compare(DockTable, arguments);
    case 1:
      return Compare(SoakTable, arguments);
    case 2:
      return Compare(FaceTable, arguments);
    default:
      return Compare(EdgeTable, arguments);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const uint8_t form = in.Byte();
  const std::string rest = in.Rest();
  if (!(form & 0x80)) {
    std::vector<std::string> arguments(1);
    for (char c : rest) {
      if (c == 0)
        arguments.emplace_back();
      else
        arguments.back() += c;
    }
    if (arguments.back().empty()) arguments.pop_back();
    CompareWith(form & 3, arguments);
    return 0;
  }
  std::vector<std::wstring> arguments(1);
  for (size_t i = 0; i < rest.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(rest[i]);
    if (b == 0) {
      arguments.emplace_back();
    } else if (b == 1) {
      const unsigned low = i + 1 < rest.size() ? static_cast<uint8_t>(rest[i + 1]) : 0;
      const unsigned high = i + 2 < rest.size() ? static_cast<uint8_t>(rest[i + 2]) : 0;
      i += 2;
      if (low | high) arguments.back() += static_cast<wchar_t>(low | (high << 8));
    } else {
      arguments.back() += static_cast<wchar_t>(b);
    }
  }
  if (arguments.back().empty()) arguments.pop_back();
  CompareWith(form & 3, arguments);
  return 0;
}
