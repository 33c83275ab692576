/*
 * Measures UTF-8 text in terminal columns by decoding it one character at a time, and pads it by
 * that measure.
 */
#include "cli/language/text_columns.h"

#include <cstdint>

namespace quorvel::cli {
namespace {

// East Asian wide and full-width characters: Hangul Jamo, CJK punctuation,
// kana, kanji, Hangul, compatibility ideographs, full-width forms, the
// supplementary ideographic planes.
bool IsWide(uint32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
         (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

int TextColumns(std::string_view utf8) {
  int columns = 0;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells the length. A stray continuation byte counts as a character of its own,
    // so the loop moves on whatever the input.
    const int length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    // Masks off the length bits: for E3 81 82, E3 & 0F gives 3, and the next two bytes make it
    // 0x3042, a kana of two columns.
    uint32_t c = length == 1 ? b : b & (0x7F >> length);
    for (int k = 1; k < length && i + k < utf8.size(); ++k)
      c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    columns += IsWide(c) ? 2 : 1;
    i += length;
  }
  return columns;
}

std::string PadToColumns(std::string_view text, int columns) {
  const int used = TextColumns(text);
  // The comparison keeps a negative difference from becoming a huge string length.
  return std::string(text) + std::string(used < columns ? columns - used : 0, ' ');
}

std::string PadLeftToColumns(std::string_view text, int columns) {
  const int used = TextColumns(text);
  return std::string(used < columns ? columns - used : 0, ' ') + std::string(text);
}

}  // namespace quorvel::cli
