/*
 * Settles progressive or interlaced in two steps: the option handlers record 'p' or 'i' in one
 * shared char, and ChooseInterlaced later weighs it against the stream's tag.
 */
#include "cli/common/scan.h"

#include "cli/language/translate.h"
#include "cli/stream/y4m.h"

namespace quorvel::cli {

std::vector<Option> ScanOptions(char* scan) {
  auto choose = [scan](char chosen) {
    return [scan, chosen](const std::string&, std::string* error) {
      // The same switch twice passes, the other one after it fails; *scan must start at 0.
      if (*scan != 0 && *scan != chosen) {
        *error = Tr("--progressive and --interlaced exclude each other");
        return false;
      }
      *scan = chosen;
      return true;
    };
  };
  return {SwitchOption({}, "--progressive", choose('p')),
          SwitchOption({}, "--interlaced", choose('i'))};
}

bool ChooseInterlaced(char scan, char interlace, bool* interlaced, std::string* error) {
  // The option is tested before the tag, so it also settles 'm'.
  if (scan != 0) {
    *interlaced = scan == 'i';
    return true;
  }
  if (interlace == 'm') {
    *error =
        Tr("the stream says its frames are mixed progressive and interlaced (Im); "
           "choose --progressive or --interlaced");
    return false;
  }
  *interlaced = IsInterlacedTag(interlace);
  return true;
}

}  // namespace quorvel::cli
