/*
 * Keeps the language of messages in one process-wide variable and settles it from the command line
 * or the user's locale. ChooseLanguage walks the arguments, stepping by LanguageOptionWords, and
 * turns to the locale when no valid name was found. CheckLanguageOption tests values through the
 * same LanguageNamed, so both accept the same names.
 */
#include "cli/language/language.h"

#include <cctype>

#include "cli/common/system.h"
#include "cli/language/translate.h"

namespace quorvel::cli {
namespace {

Language gLanguage = Language::kEnglish;

std::string Lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values other than EOF, hence the cast.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

Language CurrentLanguage() { return gLanguage; }

void SetLanguage(Language language) { gLanguage = language; }

std::optional<Language> LanguageNamed(std::string_view name) {
  if (name == "en") return Language::kEnglish;
  if (name == "ja") return Language::kJapanese;
  return std::nullopt;
}

Language LanguageOfLocale(std::string_view locale) {
  const std::string name = Lower(locale.substr(0, locale.find('@')));
  const size_t dot = name.find('.');
  // Without a dot or underscore both positions are npos, so the whole name is kept; "ja_jp.utf-8"
  // is cut at 2, giving "ja".
  const std::string language = name.substr(0, std::min(dot, name.find('_')));
  if (language != "ja") return Language::kEnglish;
  const std::string codeset = dot == std::string::npos ? "" : name.substr(dot + 1);
  return codeset.empty() || codeset == "utf-8" || codeset == "utf8" ? Language::kJapanese
                                                                    : Language::kEnglish;
}

int LanguageOptionWords(int argc, char** argv, int i) {
  const std::string_view arg = argv[i];
  // A final --lang without a value counts 0, which keeps ChooseLanguage from reading argv[argc].
  if (arg == "--lang") return i + 1 < argc ? 2 : 0;
  return arg.substr(0, 7) == "--lang=" ? 1 : 0;
}

void ChooseLanguage(int argc, char** argv) {
  std::optional<Language> chosen;
  for (int i = 1; i < argc && std::string_view(argv[i]) != "--";) {
    const int words = LanguageOptionWords(argc, argv, i);
    if (words > 0) {
      const std::string_view value = words == 2 ? argv[i + 1] : argv[i] + 7;
      // An unknown value leaves an earlier good one standing: "--lang ja --lang xx" gives
      // Japanese.
      if (const std::optional<Language> l = LanguageNamed(value)) chosen = l;
    }
    i += words > 0 ? words : 1;
  }
  SetLanguage(chosen ? *chosen : LanguageOfLocale(UserLocale()));
}

std::string CheckLanguageOption(const std::string& value) {
  if (LanguageNamed(value)) return "";
  return Tr("--lang takes en or ja, not \"%1$s\"", value);
}

}  // namespace quorvel::cli
