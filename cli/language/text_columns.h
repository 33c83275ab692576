// How wide UTF-8 text shows in a terminal or console: a kana or kanji takes
// two columns, so padding and clearing count columns, not bytes.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::cli {

int TextColumns(std::string_view utf8);

// `text` followed by blanks to `columns` columns (never cut).
std::string PadToColumns(std::string_view text, int columns);
// Blanks then `text`, ending at `columns` columns.
std::string PadLeftToColumns(std::string_view text, int columns);

}  // namespace quorvel::cli
