// A compiled message catalogue (the .mo file msgfmt makes from a .po file),
// built into the program as bytes and read in place: no library and no file
// beside the program at run time.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace quorvel::cli {

class Catalogue {
 public:
  // Reads the catalogue once; a malformed one holds no messages, so every
  // message falls back to its English text.
  Catalogue(const unsigned char* data, size_t size);

  // The translation of `msgid` (of its plural form `form` for a message with
  // plurals); empty when the catalogue has none.
  std::string_view Find(std::string_view msgid, int form = 0) const;

  size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string_view msgid;        // the English text (the singular for plurals)
    std::string_view translation;  // the plural forms, separated by NUL bytes
  };
  std::vector<Entry> entries_;  // sorted by msgid
};

// The Japanese catalogue, from po/ja.po, and its bytes.
const Catalogue& JapaneseCatalogue();
std::string_view JapaneseCatalogueBytes();

}  // namespace quorvel::cli
