/*
 * Walks the command line once from left to right, matches each word against a command's table of
 * options and hands the value to the matching entry's callback. The builder functions make the
 * table entries, and StartCommand turns the outcome of a command's own parser into an exit status
 * or the go-ahead. Callbacks run as their words are met, so what they stored stays stored when a
 * later word is bad, and a repeated option runs its callback again.
 */
#include "cli/common/options.h"

#include <cstdio>
#include <optional>

#include "cli/common/exit_codes.h"
#include "cli/common/messages.h"
#include "cli/common/system.h"
#include "cli/language/language.h"
#include "cli/language/translate.h"

namespace quorvel::cli {
namespace {

// The option `arg` names, and the value written into the same word, if any
// ("-v3", "--vertical=3"; "--vertical=" gives an empty one).
const Option* FindOption(const std::vector<Option>& options, std::string_view arg,
                         std::optional<std::string>* attached) {
  // Exact names are tried over the whole table first, so a switch "-vf" would win over "-v" with
  // the value "f".
  for (const Option& o : options)
    if (arg == o.longName || (!o.shortName.empty() && arg == o.shortName)) return &o;
  for (const Option& o : options) {
    if (!o.takesValue) continue;
    // The '=' must follow the full name at once: "--vertical=3" gives "3", while "--verticals=3"
    // does not match.
    if (arg.size() > o.longName.size() && arg.substr(0, o.longName.size()) == o.longName &&
        arg[o.longName.size()] == '=') {
      *attached = std::string(arg.substr(o.longName.size() + 1));
      return &o;
    }
    // All that follows the short name is the value, so "-v=3" gives "=3".
    if (!o.shortName.empty() && arg.substr(0, o.shortName.size()) == o.shortName) {
      *attached = std::string(arg.substr(o.shortName.size()));
      return &o;
    }
  }
  return nullptr;
}

// --lang, which every command takes: its value was used before the command
// line was parsed (ChooseLanguage); here it is only checked. True when `arg`
// is --lang, with *error set when its value is missing or bad.
bool IsLanguageOption(std::string_view arg, int i, int argc, char** argv, std::string* error) {
  // ParseOptions tells a good --lang from a bad one by whether *error is empty, so older text must
  // go.
  error->clear();
  const bool attached = arg.substr(0, 7) == "--lang=";
  if (arg != "--lang" && !attached) return false;
  // "--lang=" is seven characters long, so that exact length means nothing follows the '='.
  if (attached ? arg.size() == 7 : i + 1 >= argc) *error = Tr("%1$s needs a value", "--lang");
  else *error = CheckLanguageOption(attached ? std::string(arg.substr(7)) : argv[i + 1]);
  return true;
}

}  // namespace

Option SwitchOption(std::string_view shortName, std::string_view longName, TakeOption take) {
  return {shortName, longName, false, std::move(take), ""};
}

Option SwitchOption(std::string_view shortName, std::string_view longName, bool* on) {
  return SwitchOption(shortName, longName, [on](const std::string&, std::string*) {
    *on = true;
    return true;
  });
}

Option ValueOption(std::string_view shortName, std::string_view longName, TakeOption take,
                   std::string missing) {
  if (missing.empty()) missing = Tr("%1$s needs a value", longName);
  return {shortName, longName, true, std::move(take), std::move(missing)};
}

Option TextOption(std::string_view longName, std::string* value, std::string missing) {
  // Built without a callback first, so that the callback can copy the message after ValueOption
  // has filled in its default.
  Option o = ValueOption({}, longName, nullptr, std::move(missing));
  o.take = [value, message = o.missing](const std::string& v, std::string* error) {
    if (v.empty()) *error = message;
    *value = v;
    return !v.empty();
  };
  return o;
}

std::string UnknownOptionPlain(std::string_view arg) { return Tr("unknown option %1$s", arg); }

std::string UnknownOptionQuoted(std::string_view arg) { return Tr("unknown option \"%1$s\"", arg); }

bool ParseOptions(int argc, char** argv, const std::vector<Option>& options,
                  UnknownOptionMessage unknown, std::vector<std::string>* positional, bool* help,
                  std::string* error) {
  *help = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An empty name, such as an unset shell variable's, would otherwise
    // stand for nothing given (compare's built-in clip) or fail only once
    // the run is over.
    if (arg.empty()) {
      *error = Tr("an empty argument (\"\") is not a file name");
      return false;
    }
    // After "--" even "-x" is positional. Reading arg[0] relies on the empty word having been
    // refused above.
    if (optionsEnded || arg == "-" || arg[0] != '-') {
      positional->emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      *help = true;
      return true;
    }
    if (IsLanguageOption(arg, i, argc, argv, error)) {
      if (!error->empty()) return false;
      // Steps over the value when it is a word of its own; "--lang=en" is a single word and adds
      // 0.
      i += arg == "--lang";
      continue;
    }
    std::optional<std::string> attached;
    const Option* option = FindOption(options, arg, &attached);
    if (option == nullptr) {
      *error = unknown(arg);
      return false;
    }
    std::string value;
    if (option->takesValue) {
      // "--vertical=" is refused here, but an empty next word is passed on for the callback to
      // judge. The next word is taken whatever it looks like, so "--vertical --help" makes
      // "--help" the value.
      if (attached ? attached->empty() : i + 1 >= argc) {
        *error = option->missing;
        return false;
      }
      value = attached ? *attached : argv[++i];
    }
    if (!option->take(value, error)) return false;
  }
  return true;
}

std::optional<int> StartCommand(std::string_view command, const std::string& usage,
                                const ParseCommandLine& parse) {
  bool help = false;
  std::string error;
  if (!parse(&help, &error)) return FailUsage(command, error);
  if (!help) return std::nullopt;
  return WriteUsage(command, usage);
}

}  // namespace quorvel::cli
