// Every message a user reads, in the user's language. A message is marked
// where it is written, as an English literal:
//
//   Tr("%1$s holds no frames", name)
//   TrN("%1$d frame", "%1$d frames", n, n)
//
// The literal is the key into the catalogue (po/ja.po), which
// scripts/check/messages.sh extracts from the sources: only a literal written
// inside Tr or TrN is found there, so no message is assembled from pieces, and
// TrNoop marks a literal that is translated later, where it is used.
//
// A message is a printf-style pattern with numbered places, which a
// translation may put in any order: %1$s (text), %2$d (an integer of any
// size), %3$.2f (a number); %% is a percent sign. Every marked message is a
// pattern, with arguments or without.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "cli/language/language.h"

namespace quorvel::cli {

// One argument of a message.
class MessageArg {
 public:
  MessageArg(std::string_view text) : kind_(Kind::kText), text_(text) {}
  MessageArg(const std::string& text) : kind_(Kind::kText), text_(text) {}
  MessageArg(const char* text) : kind_(Kind::kText), text_(text) {}
  MessageArg(char c) : kind_(Kind::kCharacter), c_(c) {}
  template <std::integral T>
  MessageArg(T n) : kind_(Kind::kInteger), integer_(static_cast<int64_t>(n)) {}
  MessageArg(double x) : kind_(Kind::kNumber), number_(x) {}

  // The argument under one conversion: `directive` is "%" with flags, width and
  // precision; `conversion` is 's', 'd' or 'f' (or 'e', 'g').
  std::string Format(const std::string& directive, char conversion) const;

 private:
  enum class Kind { kText, kCharacter, kInteger, kNumber } kind_;
  std::string_view text_;
  char c_ = 0;
  int64_t integer_ = 0;
  double number_ = 0;
};

// `pattern` with its numbered places filled from `args`; a place whose number
// has no argument, or that is malformed, stays as written.
std::string FillPlaces(std::string_view pattern, std::initializer_list<MessageArg> args);

// The translation of `msgid` in the current language, or msgid itself.
std::string_view Translate(const char* msgid);
// The form for `n` of a message with plurals.
std::string_view TranslatePlural(const char* singular, const char* plural, int64_t n);

template <typename... Args>
std::string Tr(const char* msgid, const Args&... args) {
  return FillPlaces(Translate(msgid), {MessageArg(args)...});
}

template <typename... Args>
std::string TrN(const char* singular, const char* plural, int64_t n, const Args&... args) {
  return FillPlaces(TranslatePlural(singular, plural, n), {MessageArg(args)...});
}

// Marks a message translated elsewhere (by Tr on a variable).
constexpr const char* TrNoop(const char* msgid) { return msgid; }

}  // namespace quorvel::cli
