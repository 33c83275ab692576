/*
 * Checks the path of a message from choosing the language, by option or locale, through looking up
 * its text to filling in its arguments and padding it to a column width. The current language is
 * state shared by the whole process, so a test that changes it must put English back, or later
 * tests that expect English text would depend on the order they run in.
 */
#include "cli/language/translate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/language/catalogue.h"
#include "cli/language/language.h"
#include "cli/language/text_columns.h"

namespace quorvel::cli {
namespace {

// Sets the language for one test and puts English back after it.
class InLanguage {
 public:
  // Restores English rather than the previous language, so an inner instance would undo an outer
  // one early.
  explicit InLanguage(Language l) { SetLanguage(l); }
  ~InLanguage() { SetLanguage(Language::kEnglish); }
};

TEST(FillPlaces, FillsNumberedPlacesInTheOrderThePatternGives) {
  struct Case {
    std::string pattern, expected;
  };
  const Case cases[] = {
      {"%1$s then %2$s", "a then 7"},
      {"%2$s before %1$s", "7 before a"},
      {"%2$d%% of %1$s", "7% of a"},
      {"%3$.2f s, %3$.1f fps", "2.50 s, 2.5 fps"},
      {"[%2$4d] [%1$-3s]", "[   7] [a  ]"},
      {"%4$d", "-9000000000"},
      {"tag %5$s", "tag p"},
      {"%6$s, %1$s", "%6$s, a"},     // no sixth argument: left as written
      {"%s and %1$", "%s and %1$"},  // not numbered, or cut short: as written
      {"100%", "100%"},
  };
  // Places count from 1, so 2.5 is the third argument; the fourth does not fit in 32 bits.
  for (const Case& c : cases)
    EXPECT_EQ(FillPlaces(c.pattern, {"a", 7, 2.5, int64_t{-9000000000}, 'p'}), c.expected)
        << c.pattern;
}

TEST(FillPlaces, ConvertsAnArgumentToWhatItsPlaceAsksFor) {
  // The place decides the conversion: 2.9 under a d is cut to 2, not rounded to 3.
  EXPECT_EQ(FillPlaces("%1$s %2$s %3$d", {42, 0.5, 2.9}), "42 0.5 2");
}

TEST(LanguageOfLocale, JapaneseOnlyWhereTheTextIsUtf8) {
  struct Case {
    const char* locale;
    Language expected;
  };
  // A missing codeset counts as UTF-8, a modifier after @ does not matter, and "jam" shows that
  // the language part must be exactly ja.
  const Case cases[] = {
      {"ja_JP.UTF-8", Language::kJapanese},
      {"ja_JP.utf8", Language::kJapanese},
      {"ja", Language::kJapanese},
      {"ja_JP", Language::kJapanese},
      {"ja_JP.UTF-8@cjknarrow", Language::kJapanese},
      {"ja_JP.eucJP", Language::kEnglish},
      {"ja_JP.SJIS", Language::kEnglish},
      {"en_US.UTF-8", Language::kEnglish},
      {"C", Language::kEnglish},
      {"", Language::kEnglish},
      {"jam", Language::kEnglish},
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageOfLocale(c.locale), c.expected) << c.locale;
}

TEST(ChooseLanguage, LangOptionBeforeDoubleDashWinsOverTheLocale) {
  struct Case {
    std::vector<std::string> args;
    const char* locale;
    Language expected;
  };
  const Case cases[] = {
      {{"a", "b"}, "ja_JP.UTF-8", Language::kJapanese},
      {{"a", "b"}, "C", Language::kEnglish},
      {{"--lang", "ja", "a"}, "C", Language::kJapanese},
      {{"--lang=en", "a"}, "ja_JP.UTF-8", Language::kEnglish},
      {{"--lang", "ja", "--lang=en"}, "C", Language::kEnglish},  // the last one
      {{"--", "--lang", "ja"}, "C", Language::kEnglish},         // a file's name
      {{"--lang", "fr"}, "ja_JP.UTF-8", Language::kJapanese},    // left to the parser
      {{"--lang"}, "C", Language::kEnglish},
  };
  const char* saved = std::getenv("LC_ALL");
  // Copied because setenv may invalidate the pointer getenv gave; afterwards saved only tells
  // whether the variable was set.
  const std::string savedValue = saved ? saved : "";
  for (const Case& c : cases) {
    setenv("LC_ALL", c.locale, 1);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "quorvel");
    std::vector<char*> argv;
    // Pointers are taken only after the program name is inserted, since the insertion can move the
    // strings.
    for (std::string& a : args) argv.push_back(a.data());
    ChooseLanguage(int(argv.size()), argv.data());
    EXPECT_EQ(CurrentLanguage(), c.expected) << args[1] << " with LC_ALL=" << c.locale;
  }
  // An unset variable is removed again, not left behind as an empty one.
  if (saved) setenv("LC_ALL", savedValue.c_str(), 1);
  else unsetenv("LC_ALL");
  SetLanguage(Language::kEnglish);
}

TEST(Tr, JapaneseFromTheCatalogueEnglishOtherwise) {
  EXPECT_EQ(Tr("%1$s is a directory", "x"), "x is a directory");
  // The number that picks the form is passed apart from the arguments, hence the 1 given twice.
  EXPECT_EQ(TrN("%1$s after %2$d frame", "%1$s after %2$d frames", 1, "e", 1), "e after 1 frame");
  EXPECT_EQ(TrN("%1$s after %2$d frame", "%1$s after %2$d frames", 2, "e", 2), "e after 2 frames");
  InLanguage japanese(Language::kJapanese);
  EXPECT_EQ(Tr("%1$s is a directory", "x"),
            "x \xe3\x81\xaf\xe3\x83\x95\xe3\x82\xa9\xe3\x83\xab"
            "\xe3\x83\x80\xe3\x81\xa7\xe3\x81\x99");  // x はフォルダです
  // One form for every number.
  EXPECT_EQ(TrN("%1$s after %2$d frame", "%1$s after %2$d frames", 1, "e", 1),
            TrN("%1$s after %2$d frame", "%1$s after %2$d frames", 2, "e", 1));
  // A message the catalogue lacks stays English rather than empty.
  EXPECT_EQ(Tr("no such message %1$d", 3), "no such message 3");
}

TEST(Catalogue, AMalformedOneHoldsNothingAndIsReadSafely) {
  const std::string bytes(JapaneseCatalogueBytes());
  const size_t full = JapaneseCatalogue().Size();
  // Proves the whole catalogue loads; otherwise a size of zero for the cut copies would show
  // nothing.
  ASSERT_GT(full, 50u);
  // The step grows with the length: 0 to 7 are each tried, then 9, 11, 13, 15, 18 and so on,
  // keeping the early bytes covered closely and the run short.
  for (size_t cut = 0; cut < bytes.size(); cut += 1 + cut / 7) {
    // Each cut copy in a buffer of its own size, so that a read past it is
    // caught by the sanitizer builds.
    std::vector<unsigned char> part(bytes.begin(), bytes.begin() + cut);
    const Catalogue c(part.data(), part.size());
    EXPECT_EQ(c.Size(), 0u) << "cut at " << cut;
  }
  std::string wrong = bytes;
  // One flipped bit in the first byte is enough for the whole catalogue to be refused.
  wrong[0] ^= 1;
  EXPECT_EQ(Catalogue(reinterpret_cast<const unsigned char*>(wrong.data()), wrong.size()).Size(),
            0u);
}

TEST(TextColumns, KanaAndKanjiTakeTwoColumns) {
  EXPECT_EQ(TextColumns("abc"), 3);
  // Columns are neither bytes nor characters: this is five bytes and three characters, but 2 + 1 +
  // 1 = 4 columns.
  EXPECT_EQ(TextColumns("\xe7\xb8\xa6 3"), 4);                   // 縦 3
  EXPECT_EQ(TextColumns("\xe3\x83\x97\xe3\x83\xad on"), 7);      // プロ on
  EXPECT_EQ(TextColumns("\xef\xbd\x9e"), 2);                     // ～ (full-width tilde)
  EXPECT_EQ(TextColumns("\xc3\xa9"), 1);                         // é
  EXPECT_EQ(PadToColumns("\xe7\xb8\xa6", 4), "\xe7\xb8\xa6  ");  // 縦 and two blanks
  EXPECT_EQ(PadLeftToColumns("\xe7\xb8\xa6", 3), " \xe7\xb8\xa6");
  // Text already wider than the column comes back whole, not cut.
  EXPECT_EQ(PadToColumns("abcdef", 4), "abcdef");
}

}  // namespace
}  // namespace quorvel::cli
