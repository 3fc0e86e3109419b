// A command line read one argument at a time, as every tool's main reads its own: each
// option is looked at once, its value taken right after it, and a value that is
// missing, not a whole number or out of range ends the reading with a message that
// names the option (never a silent 0). Two options mean the same to every tool and are
// handled here: --help (the usage, status 0) and --check-options (the command line is
// read and judged, and nothing else is done: status 0 or 2), so that a script can ask a
// tool whether it would take a command line before the script does any work.
// A tool may give its options as a table (a tools/*/options.def file, which the scripts
// read too, so that they judge a command line by the same list before anything is built):
// an option not in it is refused, and each value is judged by what the table says the
// option takes before the tool reads it.
// Works on narrow (main's argv) and wide (CommandLineToArgvW) arguments alike. Pure, so
// it is tested natively.
#pragma once
#include <stddef.h>

#include <string>
#include <utility>
#include <vector>

namespace dockhost {

// The lines of usage every tool shares, for the end of its own usage text.
extern const char CommonOptionsUsage[];

// A whole decimal number, all of `text`, within [low, high]; false otherwise, with
// `out` left alone. An optional sign, then ASCII digits only; leading zeros add nothing,
// and at most 18 digits after them are read. The scripts' in_range (scripts/lib.sh)
// reads by the same rule: both are held to tests/native/whole_number_cases.def.
bool ParseWholeNumber(const std::string& text, long long low, long long high, long long* out);
bool ParseWholeNumber(const std::wstring& text, long long low, long long high, long long* out);

// One line of an options table. OPTION(name, takes): `takes` is "" (nothing), "number
// LOW HIGH", "numbers LOW HIGH" (comma-separated), "choice WORD...", "colour" (RRGGBB in
// hex, # allowed), "text" or "text MAX" (at most MAX characters), "folder" or "file" (a
// path; the scripts check it on the disk). RULE(option, "OTHER VALUE", message): the
// option refused, with the message, when OTHER is given VALUE.
struct OptionSpec {
  const char* name;
  const char* takes;  // for a rule: "OTHER VALUE"
  const char* message;  // a rule's; nullptr for an option
};
#define KESTRUNE_OPTION(name, takes) {name, takes, nullptr},
#define KESTRUNE_RULE(option, when, message) {option, when, message},

// For a static_assert that a table holds a limit of the code's: the MAX of the option's
// "text MAX" in `table`, -1 when it has none.
constexpr bool SameText(const char* a, const char* b) {
  return *a == *b && (!*a || SameText(a + 1, b + 1));
}
constexpr long long TextMaxOf(const char* takes) {
  const char* kind = "text ";
  for (int i = 0; i < 5; ++i)
    if (takes[i] != kind[i]) return -1;
  long long n = 0;
  for (const char* p = takes + 5; *p >= '0' && *p <= '9'; ++p) n = n * 10 + (*p - '0');
  return n;
}
template <size_t N>
constexpr long long TableTextMax(const OptionSpec (&table)[N], const char* option) {
  for (size_t i = 0; i < N; ++i)
    if (!table[i].message && SameText(table[i].name, option)) return TextMaxOf(table[i].takes);
  return -1;
}
// The same for a range: the HIGH of "number LOW HIGH" or "numbers LOW HIGH", -1 when the
// option takes no range.
constexpr bool StartsWith(const char* text, const char* prefix) {
  return !*prefix || (*text == *prefix && StartsWith(text + 1, prefix + 1));
}
constexpr long long RangeHighOf(const char* takes) {
  const char* p = StartsWith(takes, "number ")    ? takes + 7
                  : StartsWith(takes, "numbers ") ? takes + 8
                                                  : nullptr;
  if (!p) return -1;
  if (*p == '-') ++p;
  while (*p >= '0' && *p <= '9') ++p;
  if (*p != ' ') return -1;
  long long n = 0;
  for (++p; *p >= '0' && *p <= '9'; ++p) n = n * 10 + (*p - '0');
  return *p ? -1 : n;
}
template <size_t N>
constexpr long long TableRangeHigh(const OptionSpec (&table)[N], const char* option) {
  for (size_t i = 0; i < N; ++i)
    if (!table[i].message && SameText(table[i].name, option)) return RangeHighOf(table[i].takes);
  return -1;
}

template <typename Char>
class OptionReader {
 public:
  typedef std::basic_string<Char> Text;

  // `tool` opens every message ("dock: ..."); `arguments` without the program's name.
  OptionReader(const char* tool, std::vector<Text> arguments);
  template <size_t N>
  OptionReader(const char* tool, std::vector<Text> arguments, const OptionSpec (&table)[N])
      : OptionReader(tool, std::move(arguments)) {
    table_ = table;
    tableSize_ = N;
  }

  // Moves to the next argument; false at the end, at --help (or -h) and once the
  // reading has failed. --check-options is taken here and never seen by the tool.
  bool Next();
  const Text& current() const { return current_; }
  bool Is(const char* option) const;
  bool IsOption() const;

  // The value after the option at hand; `what` names it in the message when it is
  // missing ("--preview needs a file name"). Another option in its place ("--folder
  // --seconds 5") is missing it too.
  bool Value(Text* out, const char* what = "a value");
  // A whole number in [low, high] after the option at hand.
  bool WholeNumber(long long low, long long high, long long* out);
  template <typename T>
  bool Number(long long low, long long high, T* out) {
    long long v = 0;
    if (!WholeNumber(low, high, &v)) return false;
    *out = static_cast<T>(v);
    return true;
  }
  // A whole number in the range the table gives the option at hand.
  template <typename T>
  bool Number(T* out) {
    long long low = 0, high = 0;
    if (!TableRange(&low, &high)) return Fail(Ascii(current_) + " has no range in the table");
    return Number(low, high, out);
  }

  // Ends the reading; always false, for `return reader.Fail(...)`.
  bool Fail(const std::string& message);
  // The argument at hand is no option of the tool's (or, not being an option, is one
  // argument too many).
  bool Unknown();
  // The option at hand was given a value it cannot take; `expected` says what it takes.
  bool BadValue(const std::string& expected);

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  // --check-options was given.
  bool checking() const { return checking_; }
  // The whole command line was read, without --help or a fault: the checks of the
  // options together come next.
  bool complete() const { return !help_ && !failed() && next_ >= arguments_.size(); }

  // Once the reading is over: -1 when the command line is one to follow. Otherwise the
  // exit status: 0 after --help (the usage on stdout) or after --check-options of a
  // command line without fault (nothing printed), 2 for a command line that cannot be
  // followed (one line on stderr: the reason, and where the usage is).
  int Finish(const std::string& usage) const;

  // For messages: the text with anything beyond ASCII as '?'.
  static std::string Ascii(const Text& text);

 private:
  const OptionSpec* Find(const Text& name) const;
  bool TableRange(long long* low, long long* high) const;
  bool JudgeValue(const OptionSpec& spec, const Text& value);
  bool CheckRules();

  std::string tool_;
  std::vector<Text> arguments_;
  const OptionSpec* table_ = nullptr;
  size_t tableSize_ = 0;
  std::vector<std::pair<Text, Text>> given_;  // each option read, with the value after it
  size_t next_ = 0;
  bool help_ = false, checking_ = false;
  Text current_;
  std::string error_;
};

extern template class OptionReader<char>;
extern template class OptionReader<wchar_t>;

}  // namespace dockhost
