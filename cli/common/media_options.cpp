/*
 * Builds the options for choosing a video stream and the tools' folder, with their usage text. The
 * handlers write straight into the caller's MediaOptions, which must therefore outlive the table.
 */
#include "cli/common/media_options.h"

#include <string>

#include "cli/language/translate.h"

namespace quorvel::cli {

std::vector<Option> MediaOptionTable(MediaOptions* media) {
  auto stream = [media](const std::string& value, std::string* error) {
    // At most four digits, so std::stoi can neither overflow nor throw; "0012" gives 12, while
    // "-1" and "12345" are refused.
    const bool digits = !value.empty() && value.size() <= 4 &&
                        value.find_first_not_of("0123456789") == std::string::npos;
    if (!digits) {
      *error = Tr("--stream takes a video stream's number from 0, not \"%1$s\"", value);
      return false;
    }
    media->stream = std::stoi(value);
    return true;
  };
  return {TextOption("--ffmpeg", &media->tools.folder, Tr("--ffmpeg needs a folder")),
          ValueOption({}, "--stream", stream, Tr("--stream needs a number"))};
}

std::string MediaUsage() {
  return Tr(
      "  --stream N         with several video streams in a file: which one, from 0\n"
      "  --ffmpeg DIR       the folder of ffmpeg and ffprobe, which read files other\n"
      "                     than YUV4MPEG2 (default: $QUORVEL_FFMPEG, else PATH)\n");
}

}  // namespace quorvel::cli
