/*
 * Turns a tool's bare name into the program to start, and words the message for when it cannot be
 * found. Both methods get the folder from the same lookup, so the message names the folder that
 * was tried. The environment is read on each call that has no folder set, and an empty result
 * leaves the bare name for a PATH search.
 */
#include "cli/media/ffmpeg_tools.h"
#include "cli/language/translate.h"

#include <cstdlib>

namespace quorvel::cli {
namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
constexpr const char* kSuffix = ".exe";
#else
constexpr char kSeparator = '/';
constexpr const char* kSuffix = "";
#endif

std::string Folder(const FfmpegTools& tools) {
  if (!tools.folder.empty()) return tools.folder;
  const char* env = std::getenv("QUORVEL_FFMPEG");
  return env != nullptr ? env : "";
}

}  // namespace

std::string FfmpegTools::Program(const char* name) const {
  std::string dir = Folder(*this);
  if (dir.empty()) return name;
  // On Windows either slash will do: C:/ff/ stays as it is, and C:\ff gives C:\ff\ffmpeg.exe.
  if (dir.back() != '/' && dir.back() != kSeparator) dir += kSeparator;
  return dir + name + kSuffix;
}

std::string FfmpegTools::MissingMessage(const char* name) const {
  const std::string dir = Folder(*this);
  if (dir.empty())
    return Tr(
        "%1$s was not found on PATH; files other than YUV4MPEG2 are read and written "
        "through ffmpeg and ffprobe: install them (Debian, Ubuntu: apt install ffmpeg; "
        "Windows: the builds linked from ffmpeg.org), then put them on PATH or name "
        "their folder with --ffmpeg DIR or QUORVEL_FFMPEG",
        name);
  return Tr(
      "%1$s was not found in %2$s; files other than YUV4MPEG2 are read and written "
      "through ffmpeg and ffprobe: install them (Debian, Ubuntu: apt install ffmpeg; "
      "Windows: the builds linked from ffmpeg.org), then put them on PATH or name their "
      "folder with --ffmpeg DIR or QUORVEL_FFMPEG",
      name, dir);
}

}  // namespace quorvel::cli
