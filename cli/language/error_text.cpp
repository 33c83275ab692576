/*
 * Words an errno value according to the current language, going to strerror at once for English
 * and through a switch over the common values otherwise.
 */
#include "cli/language/error_text.h"

#include <cerrno>
#include <cstring>

#include "cli/language/translate.h"

namespace quorvel::cli {

std::string ErrorText(int err) {
  // English: the library's own words, as every other program shows them.
  if (CurrentLanguage() == Language::kEnglish) return std::strerror(err);
  switch (err) {
    // The texts are catalogue keys, written as literals inside Tr so that they are extracted; one
    // without a translation comes back in English.
    case ENOENT: return Tr("No such file or directory");
    case EACCES: return Tr("Permission denied");
    case EPERM: return Tr("Operation not permitted");
    case ENOSPC: return Tr("No space left on device");
    case EROFS: return Tr("Read-only file system");
    case EISDIR: return Tr("Is a directory");
    case ENOTDIR: return Tr("Not a directory");
    case ENAMETOOLONG: return Tr("File name too long");
    case EIO: return Tr("Input/output error");
    default: return std::strerror(err);
  }
}

}  // namespace quorvel::cli
