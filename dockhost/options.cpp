#include "dockhost/options.h"

#include <stdio.h>

#include <utility>

namespace dockhost {

const char CommonOptionsUsage[] =
    "  --check-options     only read the command line: exit 0 when it would be\n"
    "                      followed, 2 (with the reason) when not; nothing is loaded\n"
    "  --help              this text\n";

namespace {

// The largest value a whole number may have: 18 digits, as the scripts' in_range reads
// them (bash's arithmetic holds no more), and far beyond any option's range.
const long long WholeNumberLimit = 999999999999999999;

template <typename Char>
bool ParseWhole(const std::basic_string<Char>& text, long long low, long long high,
                long long* out) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == Char('-');
  if (negative || (!text.empty() && text[0] == Char('+'))) i = 1;
  if (i >= text.size()) return false;
  // The limit is looked at before each step, so that no number of digits can wrap around
  // into range; leading zeros add nothing to the value.
  const unsigned long long limit = WholeNumberLimit;
  unsigned long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < Char('0') || text[i] > Char('9')) return false;
    const unsigned digit = static_cast<unsigned>(text[i] - Char('0'));
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  const long long v = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
  if (v < low || v > high) return false;
  *out = v;
  return true;
}

template <typename Char>
bool Same(const std::basic_string<Char>& text, const char* ascii) {
  size_t i = 0;
  for (; ascii[i]; ++i)
    if (i >= text.size() || text[i] != static_cast<Char>(ascii[i])) return false;
  return i == text.size();
}

// "--x" in the place of a value is the next option, not a value; "-5" may be a number.
template <typename Char>
bool LooksLikeLongOption(const std::basic_string<Char>& text) {
  return text.size() > 2 && text[0] == Char('-') && text[1] == Char('-');
}

}  // namespace

bool ParseWholeNumber(const std::string& text, long long low, long long high, long long* out) {
  return ParseWhole(text, low, high, out);
}
bool ParseWholeNumber(const std::wstring& text, long long low, long long high, long long* out) {
  return ParseWhole(text, low, high, out);
}

template <typename Char>
OptionReader<Char>::OptionReader(const char* tool, std::vector<Text> arguments)
    : tool_(tool), arguments_(std::move(arguments)) {}

// The words of a table entry's `takes`.
static std::vector<std::string> Words(const char* text) {
  std::vector<std::string> words;
  std::string word;
  for (const char* p = text;; ++p) {
    if (*p == ' ' || !*p) {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (!*p) return words;
    } else {
      word += *p;
    }
  }
}

template <typename Char>
static bool IsHexDigit(Char c) {
  return (c >= Char('0') && c <= Char('9')) || (c >= Char('a') && c <= Char('f')) ||
         (c >= Char('A') && c <= Char('F'));
}

template <typename Char>
bool OptionReader<Char>::Next() {
  for (;;) {
    if (help_ || failed()) return false;
    if (next_ >= arguments_.size()) {
      if (table_) CheckRules();
      return false;
    }
    current_ = arguments_[next_++];
    if (Is("--check-options")) {
      checking_ = true;
      continue;
    }
    help_ = Is("--help") || Is("-h");
    if (help_) return false;
    if (table_ && IsOption()) {
      const OptionSpec* spec = Find(current_);
      if (!spec) return Unknown();
      Text value;
      // A missing value is the tool's to name, as it reads it.
      const bool hasValue = *spec->takes && next_ < arguments_.size() &&
                            !LooksLikeLongOption(arguments_[next_]);
      if (hasValue) value = arguments_[next_];
      given_.emplace_back(current_, value);
      if (hasValue && !JudgeValue(*spec, value)) return false;
    }
    return true;
  }
}

template <typename Char>
const OptionSpec* OptionReader<Char>::Find(const Text& name) const {
  for (size_t i = 0; i < tableSize_; ++i)
    if (!table_[i].message && Same(name, table_[i].name)) return &table_[i];
  return nullptr;
}

template <typename Char>
bool OptionReader<Char>::TableRange(long long* low, long long* high) const {
  const OptionSpec* spec = table_ ? Find(current_) : nullptr;
  if (!spec) return false;
  const std::vector<std::string> words = Words(spec->takes);
  return words.size() == 3 && words[0] == "number" &&
         ParseWhole(words[1], -WholeNumberLimit, WholeNumberLimit, low) &&
         ParseWhole(words[2], -WholeNumberLimit, WholeNumberLimit, high);
}

template <typename Char>
bool OptionReader<Char>::JudgeValue(const OptionSpec& spec, const Text& value) {
  const std::vector<std::string> words = Words(spec.takes);
  const std::string& kind = words[0];
  long long low = 0, high = 0, n = 0;
  const bool ranged = words.size() == 3 &&
                      ParseWhole(words[1], -WholeNumberLimit, WholeNumberLimit, &low) &&
                      ParseWhole(words[2], -WholeNumberLimit, WholeNumberLimit, &high);
  if (kind == "number" && ranged) {
    if (!ParseWhole(value, low, high, &n))
      return BadValue("a whole number from " + words[1] + " to " + words[2] + ", not \"" +
                      Ascii(value) + "\"");
  } else if (kind == "numbers" && ranged) {
    size_t at = 0;
    for (;;) {
      const size_t comma = value.find(Char(','), at);
      if (!ParseWhole(value.substr(at, comma == Text::npos ? Text::npos : comma - at), low, high, &n))
        return BadValue("numbers " + words[1] + " to " + words[2] + ", comma-separated");
      if (comma == Text::npos) break;
      at = comma + 1;
    }
  } else if (kind == "choice") {
    std::string list;
    for (size_t i = 1; i < words.size(); ++i) {
      if (Same(value, words[i].c_str())) return true;
      list += (i == 1 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    }
    return BadValue(list);
  } else if (kind == "colour") {
    size_t i = !value.empty() && value[0] == Char('#') ? 1 : 0;
    bool ok = value.size() == i + 6;
    for (; ok && i < value.size(); ++i) ok = IsHexDigit(value[i]);
    if (!ok) return BadValue("RRGGBB in hex");
  } else if (kind == "text" && words.size() == 2) {
    if (!ParseWhole(words[1], 0, WholeNumberLimit, &high) || value.size() > static_cast<size_t>(high))
      return BadValue("at most " + words[1] + " characters");
  }
  return true;
}

// A rule's value as the tool takes it: a number by its value, so that "01" and "+1" are
// the 1 of a rule as well.
template <typename Char>
static bool MeansRuleValue(const OptionSpec* spec, const std::basic_string<Char>& given,
                           const std::string& ruleValue) {
  long long a = 0, b = 0;
  const std::vector<std::string> takes = Words(spec ? spec->takes : "");
  if (!takes.empty() && takes[0] == "number" &&
      ParseWhole(given, -(1ll << 62), 1ll << 62, &a) &&
      ParseWhole(ruleValue, -(1ll << 62), 1ll << 62, &b))
    return a == b;
  return Same(given, ruleValue.c_str());
}

template <typename Char>
bool OptionReader<Char>::CheckRules() {
  for (size_t i = 0; i < tableSize_; ++i) {
    if (!table_[i].message) continue;
    const std::vector<std::string> when = Words(table_[i].takes);
    bool option = false, other = false;
    for (const auto& g : given_) {
      if (Same(g.first, table_[i].name)) option = true;
      if (when.size() == 2 && Same(g.first, when[0].c_str()))
        other = MeansRuleValue(Find(g.first), g.second, when[1]);
    }
    if (option && other) return Fail(table_[i].message);
  }
  return true;
}

template <typename Char>
bool OptionReader<Char>::Is(const char* option) const {
  return Same(current_, option);
}

template <typename Char>
bool OptionReader<Char>::IsOption() const {
  return current_.size() > 1 && current_[0] == Char('-');
}

template <typename Char>
bool OptionReader<Char>::Value(Text* out, const char* what) {
  if (next_ >= arguments_.size()) return Fail(Ascii(current_) + " needs " + what);
  if (LooksLikeLongOption(arguments_[next_]))
    return Fail(Ascii(current_) + " needs " + what + ", not the option " +
                Ascii(arguments_[next_]));
  *out = arguments_[next_++];
  return true;
}

template <typename Char>
bool OptionReader<Char>::WholeNumber(long long low, long long high, long long* out) {
  Text text;
  if (!Value(&text)) return false;
  if (!ParseWhole(text, low, high, out))
    return BadValue("a whole number from " + std::to_string(low) + " to " +
                    std::to_string(high) + ", not \"" + Ascii(text) + "\"");
  return true;
}

template <typename Char>
bool OptionReader<Char>::Fail(const std::string& message) {
  if (!failed()) error_ = tool_ + ": " + message;
  return false;
}

template <typename Char>
bool OptionReader<Char>::Unknown() {
  if (IsOption()) return Fail(Ascii(current_) + " is not an option");
  return Fail("unexpected argument \"" + Ascii(current_) + "\"");
}

template <typename Char>
bool OptionReader<Char>::BadValue(const std::string& expected) {
  return Fail(Ascii(current_) + " needs a valid value: " + expected);
}

template <typename Char>
int OptionReader<Char>::Finish(const std::string& usage) const {
  if (help_) {
    fputs(usage.c_str(), stdout);
    fflush(stdout);
    return 0;
  }
  if (failed()) {
    fprintf(stderr, "%s (see %s --help)\n", error_.c_str(), tool_.c_str());
    fflush(stderr);
    return 2;
  }
  return checking_ ? 0 : -1;
}

template <typename Char>
std::string OptionReader<Char>::Ascii(const Text& text) {
  std::string out;
  for (Char c : text) out += c > 0 && c < 0x7F ? static_cast<char>(c) : '?';
  return out;
}

template class OptionReader<char>;
template class OptionReader<wchar_t>;

}  // namespace dockhost
