// A command line read one argument at a time, as every tool's main reads its own: each
// option is looked at once, its value taken right after it, and a value that is
// missing, not a whole number or out of range ends the reading with a message that
// names the option (never a silent 0). Works on narrow (main's argv) and wide
// (CommandLineToArgvW) arguments alike. Pure, so it is tested natively.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <utility>
#include <vector>

namespace dockhost {

// A whole decimal number, all of `text`, within [low, high]; false otherwise.
template <typename Char>
bool ParseWholeNumber(const std::basic_string<Char>& text, long long low, long long high,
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
class OptionReader {
 public:
  typedef std::basic_string<Char> Text;

  // `tool` opens every message ("dock: ..."); `arguments` without the program's name.
  OptionReader(const char* tool, std::vector<Text> arguments)
      : tool_(tool), arguments_(std::move(arguments)) {}

  // Moves to the next argument; false at the end, at --help (or -h) and once the
  // reading has failed.
  bool Next() {
    if (help_ || failed() || next_ >= arguments_.size()) return false;
    current_ = arguments_[next_++];
    help_ = Is("--help") || Is("-h");
    return !help_;
  }
  const Text& current() const { return current_; }
  bool Is(const char* option) const { return Same(current_, option); }
  bool IsOption() const { return current_.size() > 1 && current_[0] == Char('-'); }

  // The value after the option at hand; `what` names it in the message when it is
  // missing ("--preview needs a file name").
  bool Value(Text* out, const char* what = "a value") {
    if (next_ >= arguments_.size()) return Fail(Ascii(current_) + " needs " + what);
    *out = arguments_[next_++];
    return true;
  }
  // A whole number in [low, high] after the option at hand.
  template <typename T>
  bool Number(long long low, long long high, T* out) {
    Text text;
    long long v = 0;
    if (!Value(&text)) return false;
    if (!ParseWholeNumber(text, low, high, &v))
      return BadValue("a whole number from " + std::to_string(low) + " to " +
                      std::to_string(high) + ", not \"" + Ascii(text) + "\"");
    *out = static_cast<T>(v);
    return true;
  }

  // Ends the reading; always false, for `return reader.Fail(...)`.
  bool Fail(const std::string& message) {
    if (!failed()) error_ = tool_ + ": " + message;
    return false;
  }
  bool Unknown() { return Fail(Ascii(current_) + " is not an option"); }
  // The option at hand was given a value it cannot take; `expected` says what it takes.
  bool BadValue(const std::string& expected) {
    return Fail(Ascii(current_) + " needs a valid value: " + expected);
  }

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  // The whole command line was read, without --help or a fault: the checks of the
  // options together come next.
  bool complete() const { return !help_ && !failed() && next_ >= arguments_.size(); }

  // Once the reading is over: -1 when the command line is one to follow. Otherwise the
  // usage is printed and the exit status returned: 0 after --help (the usage on
  // stdout), 2 for a command line that cannot be followed (the reason and the usage
  // on stderr).
  int Finish(const std::string& usage) const {
    if (help_) {
      fputs(usage.c_str(), stdout);
      return 0;
    }
    if (!failed()) return -1;
    fprintf(stderr, "%s\n%s", error_.c_str(), usage.c_str());
    return 2;
  }

  // For messages: the text with anything beyond ASCII as '?'.
  static std::string Ascii(const Text& text) {
    std::string out;
    for (Char c : text) out += c > 0 && c < 0x7F ? static_cast<char>(c) : '?';
    return out;
  }

 private:
  static bool Same(const Text& text, const char* ascii) {
    size_t i = 0;
    for (; ascii[i]; ++i)
      if (i >= text.size() || text[i] != static_cast<Char>(ascii[i])) return false;
    return i == text.size();
  }

  std::string tool_;
  std::vector<Text> arguments_;
  size_t next_ = 0;
  bool help_ = false;
  Text current_;
  std::string error_;
};

}  // namespace dockhost
