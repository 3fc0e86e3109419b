// The harness's command-line reader: a number that is not one, or is out of range, is
// refused with the option's name instead of read as 0; values are taken in order.
#include "dockhost/options.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

using dockhost::OptionReader;
using dockhost::ParseWholeNumber;

TEST(ParseWholeNumber, TakesOnlyAWholeDecimalNumberInRange) {
  struct Case {
    const char* text;
    long long low, high;
    bool ok;
    long long value;
  } cases[] = {
#define KESTRUNE_NUMBER_CASE(text, low, high, ok, value) {text, low, high, ok, value},
#include "tests/native/whole_number_cases.def"
#undef KESTRUNE_NUMBER_CASE
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    long long v = -42;
    EXPECT_EQ(ParseWholeNumber(std::string(c.text), c.low, c.high, &v), c.ok);
    EXPECT_EQ(v, c.ok ? c.value : -42) << "left alone when refused";
    std::wstring wide(c.text, c.text + strlen(c.text));
    v = -42;
    EXPECT_EQ(ParseWholeNumber(wide, c.low, c.high, &v), c.ok) << "wide";
    EXPECT_EQ(v, c.ok ? c.value : -42) << "wide";
  }
}

struct Read {
  std::string folder;
  int count = 1;
  bool flag = false;
  std::string error;
  int finish = 0;
  std::string out, err;  // what Finish printed
};

Read ReadAll(std::vector<std::string> arguments) {
  OptionReader<char> options("tool", std::move(arguments));
  Read r;
  while (options.Next()) {
    if (options.Is("--folder")) options.Value(&r.folder, "a folder");
    else if (options.Is("--count")) options.Number(1, 16, &r.count);
    else if (options.Is("--flag")) r.flag = true;
    else options.Unknown();
  }
  if (options.complete() && r.folder.empty()) options.Fail("--folder is needed");
  r.error = options.error();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  r.finish = options.Finish("usage\n");
  r.out = testing::internal::GetCapturedStdout();
  r.err = testing::internal::GetCapturedStderr();
  return r;
}

TEST(OptionReader, ReadsValuesInOrderAndEndsAtTheFirstFault) {
  Read good = ReadAll({"--count", "3", "--flag", "--folder", "C:\\x"});
  EXPECT_EQ(good.error, "");
  EXPECT_EQ(good.finish, -1);
  EXPECT_EQ(good.count, 3);
  EXPECT_TRUE(good.flag);
  EXPECT_EQ(good.folder, "C:\\x");

  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      {{"--count", "abc", "--folder", "x"},
       "tool: --count needs a valid value: a whole number from 1 to 16, not \"abc\""},
      {{"--folder", "x", "--count", "17"},
       "tool: --count needs a valid value: a whole number from 1 to 16, not \"17\""},
      {{"--folder", "x", "--count"}, "tool: --count needs a value"},
      {{"--folder"}, "tool: --folder needs a folder"},
      {{"--shine", "--folder", "x"}, "tool: --shine is not an option"},
      {{"--count", "2"}, "tool: --folder is needed"},
      // An option where a value belongs is the value missing, not a value.
      {{"--folder", "--count", "3"}, "tool: --folder needs a folder, not the option --count"},
      {{"--count", "--flag", "--folder", "x"},
       "tool: --count needs a value, not the option --flag"},
      {{"--folder", "x", "20"}, "tool: unexpected argument \"20\""},
      {{"--count", "-", "--folder", "x"},
       "tool: --count needs a valid value: a whole number from 1 to 16, not \"-\""},
      {{"--check-options", "--count", "99", "--folder", "x"},
       "tool: --count needs a valid value: a whole number from 1 to 16, not \"99\""},
      // The first fault is the one told, and nothing after it is read.
      {{"--count", "0", "--shine"}, "tool: --count needs a valid value: a whole number from 1 "
                                    "to 16, not \"0\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Read r = ReadAll(c.arguments);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.finish, 2);
    EXPECT_EQ(r.err, std::string(c.error) + " (see tool --help)\n") << "one line, the reason";
    EXPECT_EQ(r.out, "");
  }
}

TEST(OptionReader, CheckOptionsReadsTheLineAndEndsWithItsVerdict) {
  struct Case {
    std::vector<std::string> arguments;
    int finish;
  } cases[] = {
      {{"--folder", "x", "--count", "3"}, -1},  // no check asked for: the tool runs
      {{"--check-options", "--folder", "x", "--count", "3"}, 0},
      {{"--folder", "x", "--check-options"}, 0},  // anywhere on the line
      {{"--check-options", "--count", "3"}, 2},   // the checks of the options together too
      {{"--check-options", "--shine", "--folder", "x"}, 2},
      {{"--check-options", "--help"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    Read r = ReadAll(c.arguments);
    EXPECT_EQ(r.finish, c.finish) << r.error;
    if (c.finish == 0) {
      EXPECT_EQ(r.err, "");
    }
  }
  Read checked = ReadAll({"--check-options", "--folder", "x"});
  EXPECT_EQ(checked.folder, "x") << "--check-options is not taken for a value or an option";
  EXPECT_EQ(checked.out + checked.err, "") << "a command line without fault: nothing said";
}

TEST(OptionReader, HelpStopsTheReadingWithStatusZero) {
  for (const char* help : {"--help", "-h"}) {
    SCOPED_TRACE(help);
    Read r = ReadAll({"--count", "2", help, "--shine"});
    EXPECT_EQ(r.finish, 0);
    EXPECT_EQ(r.error, "") << "nothing after --help is read, nor is --folder asked for";
    EXPECT_EQ(r.out, "usage\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST(OptionReader, WideArgumentsAndMessagesInAscii) {
  OptionReader<wchar_t> options("tool", {L"--d\u00e9j\u00e0", L"--n", L"\u0663"});
  ASSERT_TRUE(options.Next());
  options.Unknown();
  EXPECT_EQ(options.error(), "tool: --d?j? is not an option");
  EXPECT_FALSE(options.Next());

  OptionReader<wchar_t> numbers("tool", {L"--n", L"\u0663"});  // an Arabic-Indic three
  ASSERT_TRUE(numbers.Next());
  int n = 0;
  EXPECT_FALSE(numbers.Number(0, 9, &n));
  EXPECT_EQ(n, 0);
}

// A tool that gives its options as a table: the table alone decides what is an option and
// which values it takes, before the tool's own code reads them.
const dockhost::OptionSpec Table[] = {
    // clang-format off
KESTRUNE_OPTION("--count", "number 1 16")
KESTRUNE_OPTION("--flag", "")
KESTRUNE_OPTION("--open", "choice configure about menu")
KESTRUNE_OPTION("--color", "colour")
KESTRUNE_OPTION("--name", "text 4")
KESTRUNE_OPTION("--ids", "numbers 0 10")
KESTRUNE_OPTION("--out", "file")
KESTRUNE_RULE("--open", "--count 1", "--open needs more than one")
    // clang-format on
};

std::string ReadByTable(std::vector<std::string> arguments, int* count = nullptr,
                        std::string* value = nullptr) {
  OptionReader<char> options("tool", std::move(arguments), Table);
  std::string text;
  int n = 0;
  while (options.Next()) {
    if (options.Is("--count")) options.Number(&n);
    else if (options.Is("--open") || options.Is("--color") || options.Is("--name") ||
             options.Is("--ids") || options.Is("--out"))
      options.Value(&text);
    // Anything else the table let through is taken as a flag.
  }
  if (count) *count = n;
  if (value) *value = text;
  return options.error();
}

TEST(OptionReader, ATableDecidesTheOptionsAndTheirValues) {
  int count = 0;
  EXPECT_EQ(ReadByTable({"--count", "16", "--flag", "--open", "menu", "--color", "#00aaFF",
                         "--name", "abcd", "--ids", "0,10,3", "--out", "x.png"},
                        &count),
            "");
  EXPECT_EQ(count, 16) << "the range is the table's";
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      {{"--shine"}, "tool: --shine is not an option"},
      {{"--count", "17"}, "tool: --count needs a valid value: a whole number from 1 to 16, not \"17\""},
      {{"--count", "0"}, "tool: --count needs a valid value: a whole number from 1 to 16, not \"0\""},
      {{"--open", "men"}, "tool: --open needs a valid value: configure, about or menu"},
      {{"--color", "00aaf"}, "tool: --color needs a valid value: RRGGBB in hex"},
      {{"--color", "00aafg"}, "tool: --color needs a valid value: RRGGBB in hex"},
      {{"--color", "1234567"}, "tool: --color needs a valid value: RRGGBB in hex"},
      {{"--color", "#1234567"}, "tool: --color needs a valid value: RRGGBB in hex"},
      // 2^64 + 1, which a reader that wraps around takes for 1.
      {{"--count", "18446744073709551617"},
       "tool: --count needs a valid value: a whole number from 1 to 16, not "
       "\"18446744073709551617\""},
      {{"--name", "--flag"}, "tool: --name needs a value, not the option --flag"},
      {{"--name", "abcde"}, "tool: --name needs a valid value: at most 4 characters"},
      {{"--ids", "1,,2"}, "tool: --ids needs a valid value: numbers 0 to 10, comma-separated"},
      {{"--ids", "1,11"}, "tool: --ids needs a valid value: numbers 0 to 10, comma-separated"},
      {{"--ids", "3,"}, "tool: --ids needs a valid value: numbers 0 to 10, comma-separated"},
      {{"--out"}, "tool: --out needs a value"},  // a missing value is the tool's to name
      {{"--open", "menu", "--count", "1"}, "tool: --open needs more than one"},
      {{"--count", "1", "--open", "about"}, "tool: --open needs more than one"},
      // The rule is for the number the tool takes, however it is written.
      {{"--open", "menu", "--count", "01"}, "tool: --open needs more than one"},
      {{"--count", "+1", "--open", "menu"}, "tool: --open needs more than one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(ReadByTable(c.arguments), c.error);
  }
  EXPECT_EQ(ReadByTable({"--open", "menu", "--count", "2"}), "") << "the rule is for one value";

  // One dash and more than one character after it, where a value is due, is the value: a
  // title may begin with a dash. Only "--x" stands for the next option.
  for (const char* given : {"-abc", "-5", "-"}) {
    SCOPED_TRACE(given);
    std::string value;
    EXPECT_EQ(ReadByTable({"--name", given, "--count", "3"}, &count, &value), "");
    EXPECT_EQ(value, given);
    EXPECT_EQ(count, 3);
  }
}

}  // namespace
