// A 5 x 8 pixel font for printable ASCII (7 rows and a descender): the labels of the comparison
// picture and the lettering of the built-in clip.
#pragma once

namespace quorvel::cli {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 8;

// Whether pixel (x, y) of character c is ink (x 0..4 from the left, y 0..7 from
// the top; row 7 holds only descenders). Characters outside ' ' .. '~' show as '?'; outside the
// cell is blank.
bool GlyphInk(char c, int x, int y);

}  // namespace quorvel::cli
