/*
 * Runs ffprobe on a file, turns its key=value text into StreamFacts, and derives from those facts
 * what later readers need. ProbeVideoStream leads: it builds the command from FileUrl and
 * ProbeArguments, hands the output to ParseProbeOutput and picks one stream from the list. The
 * parser fills a StreamFacts per section through TakeStreamKey and works out chroma, depth and
 * field order once the section is complete. The rate, probing and siting functions keep no state
 * and work on strings a probe has already filled in.
 */
#include "cli/media/stream_facts.h"
#include "cli/language/translate.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef __linux__
#include <unistd.h>
#endif

#include "cli/media/child_process.h"

namespace quorvel::cli {
namespace {

// Chroma layout and depth of ffmpeg's YCbCr pixel formats, from the name:
// "yuv420p10le", "yuvj422p", "yuva420p", "nv12", "p010le", "p216le".
void ReadPixelFormat(const std::string& name, StreamFacts* f) {
  struct Family {
    const char* prefix;
    int chroma, bits;  // bits 0: from the digits after the prefix, else 8
  };
  static const Family kFamilies[] = {
      {"yuv420p", 420, 0},  {"yuvj420p", 420, 0}, {"yuva420p", 420, 0}, {"yuv422p", 422, 0},
      {"yuvj422p", 422, 0}, {"yuva422p", 422, 0}, {"yuv444p", 444, 0},  {"yuvj444p", 444, 0},
      {"yuva444p", 444, 0}, {"yuv411p", 411, 0},  {"yuvj411p", 411, 0}, {"yuv440p", 440, 0},
      {"yuvj440p", 440, 0}, {"yuv410p", 410, 0},  {"nv12", 420, 8},     {"nv21", 420, 8},
      {"nv16", 422, 8},     {"nv24", 444, 8},     {"nv42", 444, 8},     {"p010", 420, 10},
      {"p012", 420, 12},    {"p016", 420, 16},    {"p210", 422, 10},    {"p216", 422, 16},
      {"p410", 444, 10},    {"p416", 444, 16},    {"yuyv422", 422, 8},  {"uyvy422", 422, 8},
      {"y210", 422, 10},    {"y212", 422, 12}};
  // The first matching prefix wins, and none in the table begins another, so their order is free.
  // "yuv420p10le" leaves "10le" after its 7 characters, read as 10; "yuv420p" leaves nothing, read
  // as 0 and then set to 8. A name that matches no prefix keeps chroma and bitDepth at 0.
  for (const Family& family : kFamilies) {
    const size_t n = std::strlen(family.prefix);
    if (name.compare(0, n, family.prefix) != 0) continue;
    f->chroma = family.chroma;
    f->bitDepth = family.bits != 0 ? family.bits : std::atoi(name.c_str() + n);
    if (f->bitDepth == 0) f->bitDepth = 8;
    return;
  }
}

char InterlaceOf(const std::string& fieldOrder) {
  // tt, bt: the top field is shown first; bb, tb: the bottom one.
  if (fieldOrder == "progressive") return 'p';
  if (fieldOrder == "tt" || fieldOrder == "bt") return 't';
  if (fieldOrder == "bb" || fieldOrder == "tb") return 'b';
  // Also where ffprobe gave no field order or "unknown".
  return '?';
}

// Unknown values come out as 0, so a caller cannot tell them from a real 0: a start_time of "N/A"
// reads like a stream that starts at 0.
double Number(const std::string& value) {
  return value.empty() || value == "N/A" ? 0 : std::strtod(value.c_str(), nullptr);
}

// One key of a [STREAM] section.
void TakeStreamKey(const std::string& key, const std::string& value, StreamFacts* f, bool* attached,
                   bool* video) {
  // The stream's place among all of the file's streams, audio included; ReadStreamStart maps by it
  // ("0:" and the index), not by the --stream number.
  if (key == "index") f->index = std::atoi(value.c_str());
  if (key == "codec_type") *video = value == "video";
  if (key == "codec_name") f->codec = value;
  if (key == "width") f->width = std::atoi(value.c_str());
  if (key == "height") f->height = std::atoi(value.c_str());
  if (key == "pix_fmt") f->pixFmt = value;
  if (key == "field_order") f->fieldOrder = value;
  if (key == "chroma_location") f->chromaLocation = value;
  if (key == "color_range") f->colorRange = value;
  if (key == "color_space") f->colorSpace = value;
  if (key == "color_primaries") f->colorPrimaries = value;
  if (key == "color_transfer") f->colorTransfer = value;
  if (key == "r_frame_rate") f->frameRate = value;
  if (key == "avg_frame_rate") f->averageRate = value;
  if (key == "nb_frames") f->frames = int64_t(Number(value));
  if (key == "duration") f->duration = Number(value);
  if (key == "start_time") f->startTime = Number(value);
  // A section of its own in older ffprobe, a prefix since ffprobe 5.
  if (key == "attached_pic" || key == "DISPOSITION:attached_pic") *attached = value == "1";
}

}  // namespace

// The sections and keys asked for here are those ParseProbeOutput and TakeStreamKey look for by
// name; one dropped here leaves its fact at the default without an error.
std::vector<std::string> ProbeArguments(const std::string& url) {
  return {"-v",
          "error",
          "-hide_banner",
          "-show_entries",
          "stream=index,codec_type,codec_name,width,height,pix_fmt,field_order,chroma_location,"
          "color_range,color_space,color_primaries,color_transfer,r_frame_rate,avg_frame_rate,nb_"
          "frames,"
          "duration,start_time:stream_disposition=attached_pic:format=start_time,format_name,"
          "duration",
          "-of",
          "default",
          url};
}

std::vector<StreamFacts> ParseProbeOutput(const std::string& text) {
  std::vector<StreamFacts> streams;
  StreamFacts f;
  bool inStream = false, attached = false, video = false;
  int inProgram = 0;  // a transport stream's programs list their streams again
  bool inFormat = false;
  double fileStart = 0, fileDuration = 0;
  std::string container;
  // Goes line by line; a last line without a newline ends at the text's size, and start then
  // passes it and ends the loop.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "[PROGRAM]") ++inProgram;
    if (line == "[/PROGRAM]") --inProgram;
    // Skips the streams listed inside a program, which would otherwise be added twice and shift
    // the --stream numbers.
    if (inProgram > 0) continue;
    if (line == "[FORMAT]" || line == "[/FORMAT]") inFormat = line == "[FORMAT]";
    if (inFormat && line.compare(0, 11, "start_time=") == 0) fileStart = Number(line.substr(11));
    if (inFormat && line.compare(0, 12, "format_name=") == 0) container = line.substr(12);
    if (inFormat && line.compare(0, 9, "duration=") == 0) fileDuration = Number(line.substr(9));
    if (line == "[STREAM]") {
      // Starts from defaults, so that a key this section lacks does not keep the previous stream's
      // value.
      f = StreamFacts();
      inStream = true;
      attached = video = false;
    } else if (line == "[/STREAM]") {
      // Decided only at the section's end, since codec_type and attached_pic may come anywhere in
      // it. Audio and cover art are dropped here and so take no number in the list.
      if (inStream && video && !attached) {
        ReadPixelFormat(f.pixFmt, &f);
        f.interlace = InterlaceOf(f.fieldOrder);
        streams.push_back(f);
      }
      inStream = false;
    } else if (inStream) {
      // Split at the first '=', so a value may hold others.
      const size_t eq = line.find('=');
      if (eq != std::string::npos)
        TakeStreamKey(line.substr(0, eq), line.substr(eq + 1), &f, &attached, &video);
    }
  }
  // The format's values belong to the whole file and are copied in after the loop, so it does not
  // matter whether [FORMAT] comes before or after the streams.
  for (StreamFacts& stream : streams) {
    stream.fileStartTime = fileStart;
    stream.fileDuration = fileDuration;
    stream.container = container;
  }
  return streams;
}

// "30000/1001" gives about 29.97, "25" without a slash is divided by 1, and "0/0" gives 0 rather
// than a division by zero.
double FramesPerSecond(const std::string& rate) {
  const size_t slash = rate.find('/');
  const double num = std::strtod(rate.c_str(), nullptr);
  const double den =
      slash == std::string::npos ? 1 : std::strtod(rate.c_str() + slash + 1, nullptr);
  return num > 0 && den > 0 ? num / den : 0;
}

bool UnevenlyTimed(const StreamFacts& facts) {
  const double stated = FramesPerSecond(facts.frameRate), mean = FramesPerSecond(facts.averageRate);
  // A ratio within a thousandth of 1 or 2 counts as even: 50 stated against a mean of 25 gives 2
  // and passes, 30 against 24 gives 1.25 and is uneven. With either rate unknown the answer is
  // false, which does not prove a constant rate.
  return stated > 0 && mean > 0 && std::fabs(stated / mean - 1) >= 1e-3 &&
         std::fabs(stated / mean - 2) >= 1e-3;
}

std::string FileUrl(const std::string& path) {
#ifdef __linux__
  const std::string self = "/proc/" + std::to_string(getpid());
  if (path == "/dev/stdin") return "file:" + self + "/fd/0";
  if (path.compare(0, 8, "/dev/fd/") == 0) return "file:" + self + "/fd/" + path.substr(8);
  // Cuts the 10 characters of "/proc/self" and keeps the slash after it: "/proc/self/fd/3" becomes
  // "/proc/PID/fd/3".
  if (path.compare(0, 11, "/proc/self/") == 0) return "file:" + self + path.substr(10);
#endif
  return "file:" + path;
}

std::vector<std::string> LittleProbing(const StreamFacts& facts) {
  // ffmpeg names some containers by a list of names, so these two are matched by how the list
  // begins.
  const bool declares = facts.container == "mpegts" ||
                        facts.container.compare(0, 7, "mov,mp4") == 0 ||
                        facts.container.compare(0, 8, "matroska") == 0;
  if (!declares) return {};
  // Input options, which must stand before the -i they apply to; ReadStreamStart puts them first.
  return {"-probesize", "32", "-analyzeduration", "0"};
}

std::string SitingTag(const std::string& chromaLocation) {
  if (chromaLocation == "left") return "420mpeg2";
  if (chromaLocation == "center") return "420jpeg";
  if (chromaLocation == "topleft") return "420paldv";
  return "";
}

bool ProbeVideoStream(const FfmpegTools& tools, const std::string& path, int choice,
                      StreamFacts* facts, std::string* error) {
  std::string output;
  bool notFound = false;
  if (!RunForOutput(tools.Program("ffprobe"), ProbeArguments(FileUrl(path)), &output, &notFound,
                    error)) {
    // "file:a.mp4: Invalid data found when processing input"
    const std::string url = FileUrl(path) + ": ";
    // ffprobe's message begins with the URL; it is cut off because the path is put in front again
    // below.
    if (error->compare(0, url.size(), url) == 0) error->erase(0, url.size());
    *error = notFound ? tools.MissingMessage("ffprobe") : Tr("%1$s: %2$s", path, *error);
    return false;
  }
  const std::vector<StreamFacts> streams = ParseProbeOutput(output);
  if (streams.empty()) {
    *error = Tr("%1$s holds no video stream", path);
    return false;
  }
  // Without a choice a single stream is taken, but several are refused rather than guessed at. The
  // empty list is ruled out above, so index 0 exists.
  if (choice < 0 && streams.size() > 1) {
    *error = Tr("%1$s holds %2$d video streams; choose one with --stream N (0 to %3$d)", path,
                streams.size(), streams.size() - 1);
    return false;
  }
  if (choice >= int(streams.size())) {
    *error = TrN("--stream %1$d: %2$s holds %3$d video stream (0 to %4$d)",
                 "--stream %1$d: %2$s holds %3$d video streams (0 to %4$d)", streams.size(), choice,
                 path, streams.size(), streams.size() - 1);
    return false;
  }
  *facts = streams[choice < 0 ? 0 : size_t(choice)];
  // *facts is written only on success; a failure leaves the caller's value as it was.
  return true;
}

}  // namespace quorvel::cli
