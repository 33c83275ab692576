// The language the commands speak: the user's own (the Windows UI language;
// LC_ALL, LC_MESSAGES or LANG elsewhere) unless --lang names one. English
// when the user's is one the program has no catalogue for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::cli {

enum class Language { kEnglish, kJapanese };

Language CurrentLanguage();
void SetLanguage(Language language);

// --lang's values: "en", "ja".
std::optional<Language> LanguageNamed(std::string_view name);

// The language a POSIX locale name asks for: "ja_JP.UTF-8", "ja_JP", "ja" are
// Japanese; so is no other codeset, since the program writes UTF-8 only (an
// EUC-JP terminal would show it garbled).
Language LanguageOfLocale(std::string_view locale);

// The command-line words --lang takes up at argv[i], which may come before a
// command's name: 2 for "--lang VALUE", 1 for "--lang=VALUE", else 0.
int LanguageOptionWords(int argc, char** argv, int i);

// Call once at the start, after StartProcess: the language from a --lang
// before any "--" on the command line (the last one), else the user's. A bad
// --lang value is left for the command's parser to report.
void ChooseLanguage(int argc, char** argv);

// Sets a language for a scope: English around what programs read (JSON),
// whatever the user's.
class LanguageScope {
 public:
  explicit LanguageScope(Language language) : saved_(CurrentLanguage()) { SetLanguage(language); }
  ~LanguageScope() { SetLanguage(saved_); }
  LanguageScope(const LanguageScope&) = delete;
  LanguageScope& operator=(const LanguageScope&) = delete;

 private:
  Language saved_;
};

// The message for a bad --lang value, empty for a good one.
std::string CheckLanguageOption(const std::string& value);

}  // namespace quorvel::cli
