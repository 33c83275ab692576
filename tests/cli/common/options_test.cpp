/*
 * Runs the command-line parser over short argument lists and checks the options, positional words
 * and error text that come out. Parse builds a small option table whose entries write into a
 * Parsed, runs ParseOptions over it and returns the result, so a test case needs only its words
 * and the outcome expected. The scan options are parsed through the same table, while
 * ChooseInterlaced is called directly with a scan choice and a stream tag.
 */
#include "cli/common/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/common/scan.h"

namespace quorvel::cli {
namespace {

// What a parse of a small command gave: its options, its positional words,
// or the error.
struct Parsed {
  bool ok = false, help = false, flag = false;
  std::string level, name, error;
  // Stays 0 until a scan option is given, then holds 'p' or 'i'.
  char scan = 0;
  std::vector<std::string> positional;
};

// Takes the words by value because argv needs writable strings that live through the call.
Parsed Parse(std::vector<std::string> args) {
  Parsed p;
  auto level = [&p](const std::string& v, std::string* error) {
    // Stores the value only once it is accepted, so a refused word leaves p.level empty.
    if (v != "low" && v != "high") {
      *error = "--level takes low or high, not \"" + v + "\"";
      return false;
    }
    p.level = v;
    return true;
  };
  std::vector<Option> table = {
      SwitchOption("-f", "--flag", &p.flag),
      ValueOption("-l", "--level", level, "--level needs low or high"),
      TextOption("--name", &p.name),
  };
  for (Option& o : ScanOptions(&p.scan)) table.push_back(std::move(o));
  // Stands in for the program name at argv[0]; it must go in before the pointers are taken, since
  // inserting moves the strings.
  args.insert(args.begin(), "command");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  p.ok = ParseOptions(int(argv.size()), argv.data(), table, UnknownOptionQuoted, &p.positional,
                      &p.help, &p.error);
  return p;
}

TEST(ParseOptions, AcceptsEveryWayOfGivingAnOption) {
  struct Case {
    std::vector<std::string> args;
    std::string level, name;
    bool flag;
    std::vector<std::string> positional;
  };
  // A value may itself look like an option ("--name=-l"), a lone "-" is positional, and "--" is
  // dropped while everything after it is positional.
  const Case cases[] = {
      {{"-l", "low", "a"}, "low", "", false, {"a"}},
      {{"-lhigh", "a"}, "high", "", false, {"a"}},
      {{"--level", "low"}, "low", "", false, {}},
      {{"--level=high", "-f"}, "high", "", true, {}},
      {{"a", "--flag", "b", "--name", "x y"}, "", "x y", true, {"a", "b"}},
      {{"--name=-l", "-"}, "", "-l", false, {"-"}},
      {{"a", "--", "-f", "--level=low"}, "", "", false, {"a", "-f", "--level=low"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Parsed p = Parse(c.args);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_FALSE(p.help);
    EXPECT_EQ(p.level, c.level);
    EXPECT_EQ(p.name, c.name);
    EXPECT_EQ(p.flag, c.flag);
    EXPECT_EQ(p.positional, c.positional);
  }
}

TEST(ParseOptions, RefusesWithTheOptionsOwnMessage) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // An empty value depends on its form: "--level=" counts as missing, while "-l" followed by ""
  // reaches the option's own check and gets that message. The text option refuses both alike.
  const Case cases[] = {
      {{"-l"}, "--level needs low or high"},
      {{"--level="}, "--level needs low or high"},
      {{"-l", "medium"}, "--level takes low or high, not \"medium\""},
      {{"-l", ""}, "--level takes low or high, not \"\""},
      {{"--name"}, "--name needs a value"},
      {{"--name", ""}, "--name needs a value"},
      {{"--name="}, "--name needs a value"},
      // An empty argument names no file, before or after "--".
      {{""}, "an empty argument (\"\") is not a file name"},
      {{"a", "--", ""}, "an empty argument (\"\") is not a file name"},
      // No abbreviations, no bundled switches, no value for a switch.
      {{"--lev", "low"}, "unknown option \"--lev\""},
      {{"-fl", "low"}, "unknown option \"-fl\""},
      {{"--flag=1"}, "unknown option \"--flag=1\""},
      {{"--levelx", "low"}, "unknown option \"--levelx\""},
      {{"--progressive", "--interlaced"}, "--progressive and --interlaced exclude each other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Parsed p = Parse(c.args);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.error, c.error);
  }
}

TEST(ParseOptions, HelpStopsAtOnce) {
  for (const char* help : {"-h", "--help"}) {
    // Neither the unknown option nor the "-l" without a value is reached, so the parse succeeds.
    const Parsed p = Parse({"-f", help, "--bogus", "-l"});
    EXPECT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.help);
  }
  EXPECT_FALSE(Parse({"--bogus", "-h"}).ok);  // a mistake before it still counts
  // After "--" even -h is an ordinary word.
  EXPECT_EQ(Parse({"--", "-h"}).positional, std::vector<std::string>{"-h"});
}

TEST(ParseOptions, UnknownOptionWording) {
  EXPECT_EQ(UnknownOptionPlain("--x"), "unknown option --x");
  EXPECT_EQ(UnknownOptionQuoted("--x"), "unknown option \"--x\"");
}

TEST(ScanOptions, TheSameOneTwiceIsFine) {
  EXPECT_EQ(Parse({"--interlaced", "--interlaced"}).scan, 'i');
  EXPECT_EQ(Parse({"--progressive"}).scan, 'p');
  EXPECT_EQ(Parse({}).scan, 0);
}

TEST(ChooseInterlaced, TheOptionElseTheTag) {
  struct Case {
    char scan, tag;
    bool ok, interlaced;
  };
  // An explicit scan overrides the tag, as 'i' does over 'p'; with none, 't' and 'b' mean
  // interlaced, 'p' and '?' progressive, and 'm' is refused.
  const Case cases[] = {
      {0, 'p', true, false},  {0, '?', true, false},   {0, 't', true, true},
      {0, 'b', true, true},   {0, 'm', false, false},  {'p', 'm', true, false},
      {'i', 'm', true, true}, {'p', 't', true, false}, {'i', 'p', true, true},
  };
  for (const Case& c : cases) {
    // A scan of 0 is shown as the digit, since the raw value would put a NUL in the trace.
    SCOPED_TRACE(std::string("scan ") + (c.scan ? c.scan : '0') + ", I" + c.tag);
    // Starts as the opposite of the expected answer, so a call that succeeds without setting it
    // fails the test.
    bool interlaced = !c.interlaced;
    std::string error;
    EXPECT_EQ(ChooseInterlaced(c.scan, c.tag, &interlaced, &error), c.ok);
    if (c.ok) {
      EXPECT_EQ(interlaced, c.interlaced);
    } else {
      EXPECT_EQ(error,
                "the stream says its frames are mixed progressive and interlaced (Im); "
                "choose --progressive or --interlaced");
    }
  }
}

}  // namespace
}  // namespace quorvel::cli
