#include "dockhost/options.h"

#include <stdio.h>

#include <utility>

namespace dockhost {

const char CommonOptionsUsage[] =
    "  --check-options     only read the command line: exit 0 when it would be\n"
    "                      followed, 2 (with the reason) when not; nothing is loaded\n"
    "  --help              this text\n";

namespace {

template <typename Char>
bool ParseWhole(const std::basic_string<Char>& text, long long low, long long high,
                long long* out) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == Char('-');
  if (negative || (!text.empty() && text[0] == Char('+'))) i = 1;
  if (i >= text.size()) return false;
  unsigned long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < Char('0') || text[i] > Char('9')) return false;
    value = value * 10 + static_cast<unsigned>(text[i] - Char('0'));
    if (value > (1ull << 62)) return false;  // far beyond any option's range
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

template <typename Char>
bool OptionReader<Char>::Next() {
  for (;;) {
    if (help_ || failed() || next_ >= arguments_.size()) return false;
    current_ = arguments_[next_++];
    if (Is("--check-options")) {
      checking_ = true;
      continue;
    }
    help_ = Is("--help") || Is("-h");
    return !help_;
  }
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
