// A 5 x 7 pixel font for printable ASCII: the labels of the comparison picture
// and the lettering of the built-in clip.
#pragma once

namespace quorvel::cli {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;

// Whether pixel (x, y) of character c is ink (x 0..4 from the left, y 0..6 from
// the top). Characters outside ' ' .. '~' show as '?'; outside the cell is blank.
bool GlyphInk(char c, int x, int y);

}  // namespace quorvel::cli
