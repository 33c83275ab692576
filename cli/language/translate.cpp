/*
 * Finds the pattern for a message and fills in its arguments. Translate and TranslatePlural give
 * the Japanese text or, failing that, the English they were passed; FillPlaces then copies the
 * pattern, reading each place with ParsePlace and printing its argument with MessageArg::Format.
 * The argument's own kind decides how it is read, so a place of another type converts it.
 */
#include "cli/language/translate.h"

#include <cctype>
#include <cstdio>

#include "cli/language/catalogue.h"

namespace quorvel::cli {
namespace {

// One numbered place: "%N$" then flags, width, precision, length letters and
// the conversion. Returns the length taken from `p`, 0 when it is not one.
size_t ParsePlace(std::string_view p, size_t* number, std::string* directive, char* conversion) {
  // Starts after the percent sign. "%3$.2f" gives number 3, directive "%.2", conversion 'f' and
  // length 6.
  size_t i = 1, n = 0;
  while (i < p.size() && std::isdigit(static_cast<unsigned char>(p[i])))
    n = n * 10 + (p[i++] - '0');
  // Refusing 0 here lets FillPlaces index the arguments with number - 1.
  if (i == 1 || n == 0 || i >= p.size() || p[i] != '$') return 0;
  *directive = "%";
  // These characters are kept for snprintf. A '*' is not among them, as it would call for an
  // argument that is not passed; the length letters that follow are dropped, since Format adds the
  // one its own type needs.
  for (++i;
       i < p.size() && std::string_view("-+ #0123456789.").find(p[i]) != std::string_view::npos;
       ++i)
    *directive += p[i];
  while (i < p.size() && std::string_view("hlLqjzt").find(p[i]) != std::string_view::npos) ++i;
  if (i >= p.size() || std::string_view("sdiufFeEgG").find(p[i]) == std::string_view::npos)
    return 0;
  *number = n;
  *conversion = p[i];
  return i + 1;
}

}  // namespace

std::string MessageArg::Format(const std::string& directive, char conversion) const {
  char text[128];
  int n = 0;
  if (kind_ == Kind::kCharacter) return MessageArg(std::string_view(&c_, 1)).Format(directive, 's');
  if (conversion == 's') {
    // A number in a text place is worded first, then padded or cut as text.
    if (kind_ != Kind::kText) {
      const std::string number =
          kind_ == Kind::kInteger ? std::to_string(integer_) : Format("%", 'g');
      return MessageArg(number).Format(directive, 's');
    }
    // Plain text skips the fixed buffer and so comes through whole at any length.
    if (directive == "%") return std::string(text_);
    // A string_view need not end in NUL, which snprintf's %s relies on.
    const std::string owned(text_);
    n = std::snprintf(text, sizeof(text), (directive + "s").c_str(), owned.c_str());
  } else if (conversion == 'd' || conversion == 'i' || conversion == 'u') {
    const long long v = kind_ == Kind::kNumber    ? static_cast<long long>(number_)
                        : kind_ == Kind::kInteger ? integer_
                                                  : 0;
    n = std::snprintf(text, sizeof(text), (directive + "lld").c_str(), v);
  } else {
    const double v = kind_ == Kind::kInteger  ? static_cast<double>(integer_)
                     : kind_ == Kind::kNumber ? number_
                                              : 0.0;
    n = std::snprintf(text, sizeof(text), (directive + conversion).c_str(), v);
  }
  // snprintf returns the length it wanted, which may be more than the buffer holds, so the count
  // is capped at 127.
  return n < 0 ? std::string() : std::string(text, std::min<size_t>(n, sizeof(text) - 1));
}

std::string FillPlaces(std::string_view pattern, std::initializer_list<MessageArg> args) {
  std::string out;
  out.reserve(pattern.size() + 32);
  for (size_t i = 0; i < pattern.size();) {
    const size_t percent = pattern.find('%', i);
    // Without a further percent sign this takes all that is left.
    out.append(pattern.substr(i, percent - i));
    if (percent == std::string_view::npos) break;
    const std::string_view rest = pattern.substr(percent);
    if (rest.size() > 1 && rest[1] == '%') {
      out += '%';
      i = percent + 2;
      continue;
    }
    size_t number = 0;
    std::string directive;
    char conversion = 0;
    const size_t length = ParsePlace(rest, &number, &directive, &conversion);
    // Only the percent sign is copied; the rest of the bad place then passes through as ordinary
    // text.
    if (length == 0 || number > args.size()) {
      out += '%';
      i = percent + 1;
      continue;
    }
    out += args.begin()[number - 1].Format(directive, conversion);
    i = percent + length;
  }
  return out;
}

std::string_view Translate(const char* msgid) {
  if (CurrentLanguage() == Language::kJapanese) {
    const std::string_view t = JapaneseCatalogue().Find(msgid);
    // An empty result means there is no translation, and the English text is used.
    if (!t.empty()) return t;
  }
  return msgid;
}

std::string_view TranslatePlural(const char* singular, const char* plural, int64_t n) {
  // Japanese has one form for every number.
  if (CurrentLanguage() == Language::kJapanese) {
    const std::string_view t = JapaneseCatalogue().Find(singular, 0);
    if (!t.empty()) return t;
  }
  return n == 1 ? singular : plural;
}

}  // namespace quorvel::cli
