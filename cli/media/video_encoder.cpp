/*
 * Builds the ffmpeg command line that encodes a YUV4MPEG2 stream from standard input, and checks
 * the words of --encode before they join it. The container found from the output's name decides
 * the default codec and which streams of the input file are copied. ForEachOption walks the words
 * as options and values both when they are checked and when KeepsEveryFrame looks through them, so
 * the two agree on which words are options. CountVideoPackets stands apart: it has ffprobe read a
 * written file and parses the number it prints.
 */
#include "cli/media/video_encoder.h"
#include "cli/language/translate.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>

namespace quorvel::cli {
namespace {

// Lower-cased text after the last dot, without the dot. A dot before the last slash belongs to a
// directory: in "a.b/out" the dot is at 1 and the slash at 3, so the result is "". Slashes of both
// kinds count.
std::string Extension(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string e = path.substr(dot + 1);
  // The lambda takes unsigned char because tolower is undefined for negative values, which a plain
  // char can give for bytes outside ASCII.
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return std::tolower(c); });
  return e;
}

// One comparison is enough for .mp4 and .m4v, as ContainerFor gives "mp4" for both.
bool TakesFfv1(const std::string& container) { return container != "mp4"; }

// ffmpeg options that take no value, and the "-no" forms of its switches
// ("-nostats"); other options may start so and take one ("-noise_reduction").
bool TakesNoValue(const std::string& option) {
  static const char* const kSwitches[] = {"-an",
                                          "-vn",
                                          "-sn",
                                          "-dn",
                                          "-shortest",
                                          "-copyts",
                                          "-start_at_zero",
                                          "-accurate_seek",
                                          "-autorotate",
                                          "-autoscale",
                                          "-fix_sub_duration",
                                          "-intra",
                                          "-hide_banner",
                                          "-stats",
                                          "-benchmark",
                                          "-benchmark_all",
                                          "-debug_ts",
                                          "-ignore_unknown",
                                          "-copy_unknown",
                                          "-xerror",
                                          "-psnr",
                                          "-qphist",
                                          "-dump",
                                          "-hex",
                                          "-re",
                                          "-deinterlace",
                                          "-nostdin"};
  const auto isSwitch = [](const std::string& name) {
    return std::any_of(std::begin(kSwitches), std::end(kSwitches),
                       [&](const char* s) { return name == s; });
  };
  // "-nostats" becomes "-stats", which is listed, so it takes no value; "-noise_reduction" becomes
  // "-ise_reduction", which is not, so the next word is its value. "-nostdin" is listed whole
  // because "-stdin" is not in the list.
  return isSwitch(option) || (option.compare(0, 3, "-no") == 0 && isSwitch("-" + option.substr(3)));
}

// Calls `visit(i)` for the index of each option among `words`, in order, the
// word after it skipped as its value unless it takes none; stops with false
// as soon as `visit` returns false.
template <typename Visit>
bool ForEachOption(const std::vector<std::string>& words, Visit visit) {
  // For "-c:v libx264 -an -crf 18" the indices visited are 0, 2 and 3. A value that begins with a
  // dash is thus never taken for an option. A last option without its value only moves i past the
  // end, which stops the loop; SplitEncodeWords looks for that case itself.
  for (size_t i = 0; i < words.size(); ++i) {
    if (!visit(i)) return false;
    if (!TakesNoValue(words[i])) ++i;
  }
  return true;
}

// Whether `option`, a stream specifier after it (":v", ":a:0") aside, is
// one of `names`.
template <size_t N>
bool NamedAmong(const std::string& option, const char* const (&names)[N]) {
  // Without a colon find gives npos and substr keeps the whole word. "-frames:v:0" is compared as
  // "-frames".
  const std::string name = option.substr(0, option.find(':'));
  return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return name == n; });
}

// Options that would name a file, add an input or an output, or change the
// container: the output's place and kind are the command's.
bool Refused(const std::string& option) {
  // Names are compared whole, so "-f" here does not catch "-filter" or "-fps_mode".
  static const char* const kRefused[] = {"-i",
                                         "-f",
                                         "-y",
                                         "-n",
                                         "-progress",
                                         "-vstats",
                                         "-vstats_file",
                                         "-pass",
                                         "-passlogfile",
                                         "-attach",
                                         "-dump_attachment",
                                         "-filter_script",
                                         "-filter_complex_script",
                                         "-sdp_file",
                                         "-report",
                                         "-stdin",
                                         "-fs",
                                         "-stream_loop",
                                         "-itsoffset"};
  return NamedAmong(option, kRefused);
}

// Options that may leave ffmpeg writing other frames than it is given: a
// rate, a length or a start, a filter, a bitstream filter, frame dropping.
bool ChangesTheFrames(const std::string& option) {
  static const char* const kChanging[] = {
      "-r",     "-fpsmax",   "-frames", "-vframes", "-t",      "-to",
      "-ss",    "-shortest", "-vn",     "-vf",      "-filter", "-filter_complex",
      "-lavfi", "-fps_mode", "-vsync",  "-bsf",     "-vbsf",   "-frame_drop_threshold"};
  return NamedAmong(option, kChanging);
}

// Appends to `words` as it goes, so after a failure the words before the open quote are still
// there. inWord is kept apart from `word` so that '' or "" yields an empty word instead of
// vanishing.
bool SplitWords(const std::string& text, std::vector<std::string>* words, std::string* error) {
  std::string word;
  bool inWord = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (inWord) words->push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    // A backslash as the very last character has nothing to escape and falls through to the last
    // branch, which keeps it as it is.
    if (c == '\\' && i + 1 < text.size()) {
      word += text[++i];
    } else if (c == '\'' || c == '"') {
      size_t j = i + 1;
      // Looks for the matching quote from i + 1. Within double quotes a backslash is dropped only
      // before a quote or another backslash, so "a\nb" keeps its own; within single quotes each
      // one is kept.
      for (; j < text.size() && text[j] != c; ++j) {
        if (c == '"' && text[j] == '\\' && j + 1 < text.size() &&
            (text[j + 1] == '"' || text[j + 1] == '\\'))
          ++j;
        word += text[j];
      }
      if (j == text.size()) {
        *error = Tr("--encode: a %1$s is not closed", c);
        return false;
      }
      // i is left on the closing quote and the loop steps past it without ending the word, so a'b
      // c'd is the single word "ab cd".
      i = j;
    } else {
      word += c;
    }
  }
  // The last word has no blank after it to push it.
  if (inWord) words->push_back(word);
  return true;
}

// ffprobe's name of a colour tag as the encoder's option takes it: the two
// differ for a few values (ffprobe's bt470m transfer is gamma22 to -color_trc).
std::string EncoderTagValue(const std::string& value, const std::string& option) {
  // The option is part of the key because a value is renamed for one option only: bt470bg turns
  // into gamma28 for -color_trc but goes unchanged to -colorspace.
  static constexpr struct {
    const char *option, *probed, *given;
  } kRenamed[] = {
      {"-color_trc", "bt470m", "gamma22"},
      {"-color_trc", "bt470bg", "gamma28"},
      {"-colorspace", "gbr", "rgb"},
  };
  for (const auto& r : kRenamed)
    if (option == r.option && value == r.probed) return r.given;
  return value;
}

}  // namespace

std::string ContainerFor(const std::string& path) {
  const std::string e = Extension(path);
  if (e == "mkv") return "matroska";
  // These three extensions are already ffmpeg's names for their containers; mkv and m4v need the
  // mapping around this line.
  if (e == "mov" || e == "avi" || e == "nut") return e;
  if (e == "mp4" || e == "m4v") return "mp4";
  return "";
}

bool SplitEncodeWords(const std::string& text, std::vector<std::string>* words,
                      std::string* error) {
  words->clear();
  if (!SplitWords(text, words, error)) return false;
  return ForEachOption(*words, [&](size_t i) {
    const std::string& w = (*words)[i];
    // A word in an option's place that is not one would be read by ffmpeg as an output file. In
    // "-an out.mkv" the switch takes no value, so out.mkv lands here and is refused, as are a lone
    // "-" and an empty word.
    if (w.size() < 2 || w[0] != '-') {
      *error =
          Tr("--encode: \"%1$s\" is not an option; --encode takes ffmpeg's encoding "
             "options with their values (such as \"-c:v libx264 -crf 18\"), never a file",
             w);
      return false;
    }
    if (Refused(w)) {
      *error = Tr("--encode: %1$s is not taken; the output's name and container are OUTPUT's", w);
      return false;
    }
    // EncodeArguments puts "-f" right after these words, so an option without its value would
    // swallow it.
    if (!TakesNoValue(w) && i + 1 == words->size()) {
      *error = Tr("--encode: %1$s needs a value", w);
      return false;
    }
    return true;
  });
}

// The order of the words matters: ffmpeg applies options to the next input or output named after
// them, so those for the pipe come before its -i and those for the output before the written file.
std::vector<std::string> EncodeArguments(const EncodeJob& job) {
  // -xerror: a write that fails (a full disk, a file-size limit) ends ffmpeg
  // with a failing status, which it otherwise keeps at 0.
  std::vector<std::string> a = {"-nostdin", "-hide_banner", "-loglevel", "error", "-xerror"};
  // The frames start where the input's video started, beside its other streams.
  const double offset = job.facts.startTime - job.facts.fileStartTime;
  // Placed ahead of the pipe's -i to shift that input alone. A video starting at 1.5 in a file
  // starting at 1.0 gives "-itsoffset 0.500000"; an offset of zero or less adds nothing.
  if (!job.source.empty() && offset > 0) a.insert(a.end(), {"-itsoffset", std::to_string(offset)});
  // The pipe must stay the first input and the source the second, since the -map options below
  // name them 0 and 1.
  a.insert(a.end(), {"-f", "yuv4mpegpipe", "-i", "pipe:0"});
  if (!job.source.empty()) a.insert(a.end(), {"-i", FileUrl(job.source)});
  a.insert(a.end(), {"-map", "0:v:0"});
  if (!job.source.empty()) {
    // The "?" lets a source without audio through, where a plain map would end ffmpeg with an
    // error. The subtitle map below does the same.
    a.insert(a.end(), {"-map", "1:a?", "-c:a", "copy"});
    if (job.container == "matroska" || job.container == "nut")
      a.insert(a.end(), {"-map", "1:s?", "-c:s", "copy"});
  }
  if (TakesFfv1(job.container)) a.insert(a.end(), {"-c:v", "ffv1", "-level", "3"});
  else a.insert(a.end(), {"-c:v", "libx264", "-qp", "0", "-preset", "medium"});
  const StreamFacts& f = job.facts;
  // Leaves out a tag whose value is empty or says nothing, so that ffmpeg is not told a property
  // the input did not state.
  auto tag = [&a](const char* option, const std::string& value) {
    if (!value.empty() && value != "unknown" && value != "unspecified" && value != "reserved")
      a.insert(a.end(), {option, EncoderTagValue(value, option)});
  };
  // An interlace character other than 't', 'b' or 'p', such as the default '?', gives "", which
  // `tag` drops.
  tag("-field_order", job.interlace == 't'   ? "tt"
                      : job.interlace == 'b' ? "bb"
                      : job.interlace == 'p' ? "progressive"
                                             : "");
  tag("-color_range", f.colorRange);
  tag("-colorspace", f.colorSpace);
  tag("-color_primaries", f.colorPrimaries);
  tag("-color_trc", f.colorTransfer);
  // These come after the defaults because ffmpeg takes the last of a repeated option: "-c:v
  // libx265" here overrides the codec chosen above.
  a.insert(a.end(), job.encode.begin(), job.encode.end());
  // The container is named outright, so the temporary file's name need not carry its extension. -y
  // is needed if that file exists, as -nostdin leaves ffmpeg no way to ask.
  a.insert(a.end(), {"-f", job.container, "-y", FileUrl(job.writePath)});
  return a;
}

// Fails only when all three hold: MP4, more than 10 bits and no --encode words. Any --encode word
// lets the job through, whether or not it picks a codec.
bool CheckEncodable(const EncodeJob& job, std::string* error) {
  if (TakesFfv1(job.container) || job.bitDepth <= 10 || !job.encode.empty()) return true;
  *error =
      Tr("lossless H.264, MP4's default here, goes to 10 bits, and the video is %1$d-bit: "
         "write .mkv or .mov (FFV1), or choose a codec with --encode",
         job.bitDepth);
  return false;
}

// The walk stops with false at the first option that may change the frames; with no words it
// returns true.
bool KeepsEveryFrame(const EncodeJob& job) {
  return ForEachOption(job.encode, [&](size_t i) { return !ChangesTheFrames(job.encode[i]); });
}

bool CountVideoPackets(const FfmpegTools& tools, const std::string& path, int64_t* packets,
                       bool* notFound, std::string* error) {
  // Kept in a variable because the same text is cut from the front of ffprobe's error below, along
  // with the ": " that accounts for the 2.
  const std::string url = FileUrl(path);
  std::string output;
  if (!RunForOutput(tools.Program("ffprobe"),
                    {"-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                     "stream=nb_read_packets", "-of", "csv=p=0", url},
                    &output, notFound, error)) {
    // "file:.out.mp4.quorvel-a1b2c3: Invalid data found when processing input"
    if (error->compare(0, url.size() + 2, url + ": ") == 0) error->erase(0, url.size() + 2);
    return false;
  }
  char* end = nullptr;
  *packets = std::strtoll(output.c_str(), &end, 10);
  // strtoll leaves `end` at the start when it finds no digits, which tells a missing count from a
  // real 0. Whatever follows the digits, such as a newline, is ignored.
  if (end == output.c_str()) {
    *error = Tr("ffprobe gave no count of packets");
    return false;
  }
  return true;
}

}  // namespace quorvel::cli
