#include "cli/media/video_decoder.h"

#include "cli/language/translate.h"

namespace quorvel::cli {
namespace {

// The pixel format of the YUV4MPEG2 stream: the decoder's own where the
// muxer takes it, else the same samples in planar form. (A change from
// yuvj420p to yuv420p would squeeze full-range samples, so it keeps its own.)
std::string Y4mPixelFormat(const StreamFacts& facts) {
  const std::string layout = facts.chroma == 444 ? "444p" : "420p";
  if (facts.bitDepth <= 8) return (facts.pixFmt == "yuvj" + layout ? "yuvj" : "yuv") + layout;
  return "yuv" + layout + std::to_string(facts.bitDepth) + "le";
}

}  // namespace

bool CheckDecodable(const std::string& path, const StreamFacts& facts, bool take444,
                    std::string* error) {
  if ((facts.chroma == 420 || (take444 && facts.chroma == 444)) && facts.bitDepth >= 8 &&
      facts.bitDepth <= 16 && facts.bitDepth != 11 && facts.bitDepth != 13 && facts.bitDepth != 15)
    return true;
  if (facts.chroma == 0) {
    *error = Tr("%1$s: the video is not YCbCr 4:2:0 (%2$s); the filter takes 4:2:0 video", path,
                facts.pixFmt.empty() ? Tr("no pixel format known") : facts.pixFmt);
  } else {
    const std::string layout = std::to_string(facts.chroma);
    *error =
        Tr("%1$s: the video is %2$s (%3$s); the filter rebuilds the chroma of 4:2:0 video "
           "only",
           path, layout.substr(0, 1) + ":" + layout.substr(1, 1) + ":" + layout.substr(2, 1),
           facts.pixFmt);
  }
  return false;
}

std::vector<std::string> DecodeArguments(const std::string& path, const StreamFacts& facts,
                                         bool keepTiming) {
  std::vector<std::string> args = {
      "-nostdin", "-hide_banner", "-loglevel", "error",
      "-i",       FileUrl(path),  "-map",      "0:" + std::to_string(facts.index)};
  // Each decoded frame once, neither repeated nor dropped for a rate, unless
  // the frames are to keep the file's clock and do not come at its stated
  // rate: then at that rate, as their times say.
  if (keepTiming && UnevenlyTimed(facts))
    args.insert(args.end(), {"-fps_mode", "cfr", "-r", facts.frameRate});
  else args.insert(args.end(), {"-fps_mode", "passthrough"});
  // Frames at the size they are decoded: one of another size than the first
  // ends ffmpeg with an error, never a rescaled frame.
  args.insert(args.end(), {"-autoscale", "0", "-f", "yuv4mpegpipe", "-pix_fmt",
                           Y4mPixelFormat(facts), "-strict", "-1", "pipe:1"});
  return args;
}

bool StartDecoder(const FfmpegTools& tools, const std::string& path, const StreamFacts& facts,
                  bool keepTiming, ChildProcess* child, std::string* error) {
  bool notFound = false;
  if (child->Start(tools.Program("ffmpeg"), DecodeArguments(path, facts, keepTiming),
                   ChildProcess::Pipe::kItsOutput, &notFound, error))
    return true;
  if (notFound) *error = tools.MissingMessage("ffmpeg");
  return false;
}

}  // namespace quorvel::cli
