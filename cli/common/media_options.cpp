#include "cli/common/media_options.h"

#include <string>

namespace quorvel::cli {

std::vector<Option> MediaOptionTable(MediaOptions* media) {
  auto stream = [media](const std::string& value, std::string* error) {
    const bool digits = !value.empty() && value.size() <= 4 &&
                        value.find_first_not_of("0123456789") == std::string::npos;
    if (!digits) {
      *error = "--stream takes a video stream's number from 0, not \"" + value + "\"";
      return false;
    }
    media->stream = std::stoi(value);
    return true;
  };
  return {TextOption("--ffmpeg", &media->tools.folder, "--ffmpeg needs a folder"),
          ValueOption({}, "--stream", stream, "--stream needs a number")};
}

}  // namespace quorvel::cli
