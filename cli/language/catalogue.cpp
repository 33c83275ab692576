#include "cli/language/catalogue.h"

#include <algorithm>
#include <cstdint>

// The bytes of ja.mo, generated at build time (cmake/embed_catalogue.cmake).
extern const unsigned char kJapaneseCatalogueBytes[];
extern const size_t kJapaneseCatalogueSize;

namespace quorvel::cli {
namespace {

constexpr uint32_t kMagic = 0x950412de;  // msgfmt's, in the byte order of the machine that made it

uint32_t ReadLittleEndian32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The string that the table entry at `at` points to, or false when it lies
// outside the data or lacks its terminating NUL.
bool StringAt(const unsigned char* data, size_t size, size_t at, std::string_view* s) {
  if (at > size || size - at < 8) return false;
  const uint32_t length = ReadLittleEndian32(data + at), offset = ReadLittleEndian32(data + at + 4);
  if (offset > size || length >= size - offset || data[offset + length] != 0) return false;
  *s = std::string_view(reinterpret_cast<const char*>(data + offset), length);
  return true;
}

}  // namespace

Catalogue::Catalogue(const unsigned char* data, size_t size) {
  if (size < 20 || ReadLittleEndian32(data) != kMagic) return;
  const size_t count = ReadLittleEndian32(data + 8);
  const size_t originals = ReadLittleEndian32(data + 12),
               translations = ReadLittleEndian32(data + 16);
  if (count > size / 8) return;
  std::vector<Entry> entries;
  for (size_t i = 0; i < count; ++i) {
    Entry e;
    if (!StringAt(data, size, originals + 8 * i, &e.msgid) ||
        !StringAt(data, size, translations + 8 * i, &e.translation))
      return;
    // A message with plurals is keyed "singular\0plural".
    e.msgid = e.msgid.substr(0, e.msgid.find('\0'));
    if (!e.msgid.empty()) entries.push_back(e);  // the empty one is the header
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.msgid < b.msgid; });
  entries_ = std::move(entries);
}

std::string_view Catalogue::Find(std::string_view msgid, int form) const {
  const auto it =
      std::lower_bound(entries_.begin(), entries_.end(), msgid,
                       [](const Entry& e, std::string_view id) { return e.msgid < id; });
  if (it == entries_.end() || it->msgid != msgid) return {};
  std::string_view forms = it->translation;
  for (; form > 0; --form) {
    const size_t nul = forms.find('\0');
    if (nul == std::string_view::npos) return {};
    forms.remove_prefix(nul + 1);
  }
  return forms.substr(0, forms.find('\0'));
}

const Catalogue& JapaneseCatalogue() {
  static const Catalogue catalogue(kJapaneseCatalogueBytes, kJapaneseCatalogueSize);
  return catalogue;
}

std::string_view JapaneseCatalogueBytes() {
  return {reinterpret_cast<const char*>(kJapaneseCatalogueBytes), kJapaneseCatalogueSize};
}

}  // namespace quorvel::cli
