// The command-line parser every command uses. A command lists its options;
// the parser walks the words in order:
//   - "-h" or "--help" stops it and asks for the usage text;
//   - "--lang en|ja" (language.h) is taken by every command;
//   - "--" ends the options, and every word after it is positional;
//   - "-" and words that do not start with '-' are positional, in order;
//   - an empty word is refused, an option's value aside: it names no file;
//   - a switch is its short or long name alone ("-H", "--horizontal");
//   - an option with a value is "-v 3" or "-v3" (with a short name),
//     "--vertical 3" or "--vertical=3"; "--vertical=" has no value.
// Names are never abbreviated nor switches bundled.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::cli {

// Takes an option's value ("" for a switch); false with *error set when it is
// bad.
using TakeOption = std::function<bool(const std::string& value, std::string* error)>;

struct Option {
  std::string_view shortName;  // "-v", or empty
  std::string_view longName;   // "--vertical"
  bool takesValue = false;
  TakeOption take;
  std::string missing;  // the message when the value is missing
};

Option SwitchOption(std::string_view shortName, std::string_view longName, TakeOption take);
// A switch that sets *on.
Option SwitchOption(std::string_view shortName, std::string_view longName, bool* on);

// An option with a value; `missing` empty: "<longName> needs a value".
Option ValueOption(std::string_view shortName, std::string_view longName, TakeOption take,
                   std::string missing = "");

// A text value stored in *value; an empty one counts as missing.
Option TextOption(std::string_view longName, std::string* value, std::string missing = "");

// How a command words the message for an unknown option.
using UnknownOptionMessage = std::string (*)(std::string_view arg);
std::string UnknownOptionPlain(std::string_view arg);   // unknown option --x
std::string UnknownOptionQuoted(std::string_view arg);  // unknown option "--x"

// Parses argv[1 .. argc-1]. False with *error on a bad command line; true
// with *help set when the usage text was asked for (nothing after that word
// is looked at), else with the positional words in *positional.
bool ParseOptions(int argc, char** argv, const std::vector<Option>& options,
                  UnknownOptionMessage unknown, std::vector<std::string>* positional, bool* help,
                  std::string* error);

// A command's start: its command line read by `parse` (its own Parse*Options
// on its arguments). The exit status when the command stops there: kExitUsage
// after the message and a hint on a bad command line, kExitOk after `usage` on
// standard output for -h / --help; nothing when the command is to run.
using ParseCommandLine = std::function<bool(bool* help, std::string* error)>;
std::optional<int> StartCommand(std::string_view command, const std::string& usage,
                                const ParseCommandLine& parse);

}  // namespace quorvel::cli
