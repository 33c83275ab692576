/*
 * Opens the stream a command reads, be it standard input, a YUV4MPEG2 file or the output of a
 * program decoding some other file, and hands it back as one owning handle. The handle's deleter
 * carries the decoder, so closing, the check at the end and the search for a failure's reason all
 * find it there. A null decoder means standard input or a file read directly.
 */
#include "cli/stream/input_file.h"

#include <cerrno>
#include <cstring>

#include "cli/common/system.h"
#include "cli/language/error_text.h"
#include "cli/language/translate.h"
#include "cli/media/video_decoder.h"
#include "cli/stream/pipe.h"

namespace quorvel::cli {
namespace {

constexpr size_t kBufferBytes = size_t{1} << 20;

// Whether a regular file starts as a YUV4MPEG2 stream does (a shorter file
// counts as one, for the reader's own message); the file is left at its start.
bool StartsAsY4m(std::FILE* f) {
  // Nine characters and a space, with no room for a terminator, so the comparison goes by length.
  char signature[10];
  const size_t n = std::fread(signature, 1, sizeof(signature), f);
  std::rewind(f);
  return n < sizeof(signature) || std::memcmp(signature, "YUV4MPEG2 ", sizeof(signature)) == 0;
}

InputFile OpenThroughFfmpeg(const std::string& path, const MediaOptions& media, StreamFacts* facts,
                            std::string* error) {
  // Filled locally, so a failed probe or start leaves the caller's facts at their defaults.
  StreamFacts probed;
  if (!ProbeVideoStream(media.tools, path, media.stream, &probed, error) ||
      !CheckDecodable(path, probed, media.take444, error))
    return nullptr;
  auto decoder = std::make_shared<ChildProcess>();
  if (!StartDecoder(media.tools, path, probed, media.keepTiming, decoder.get(), error))
    return nullptr;
  if (facts != nullptr) *facts = probed;
  return InputFile(decoder->Stream(), InputCloser{decoder});
}

}  // namespace

void InputCloser::operator()(std::FILE* f) const {
  // A decoder's stream is left to its ChildProcess; fclose is not called on it here.
  if (decoder) {
    decoder->Kill();
  } else if (f != stdin) {
    std::fclose(f);
  }
}

InputFile OpenInput(const std::string& path, std::string* error, const MediaOptions& media,
                    StreamFacts* facts) {
  if (facts != nullptr) *facts = StreamFacts();
  InputFile in;
  if (path == "-") {
    if (IsTerminal(stdin)) {
      *error = Tr("standard input is a terminal; pipe a YUV4MPEG2 stream in or name a file");
      return nullptr;
    }
    in.reset(stdin);
  } else {
    const PathKind kind = KindOfPath(path);
    if (kind == PathKind::kDirectory) {
      *error = Tr("%1$s is a directory", path);
      return nullptr;
    }
    in.reset(OpenFile(path, "rb"));
    if (!in) {
      *error = Tr("cannot open %1$s: %2$s", path, ErrorText(errno));
      return nullptr;
    }
    // Only a regular file is tested, since a pipe could not be rewound after the read.
    if (kind == PathKind::kFile && !StartsAsY4m(in.get())) {
      in.reset();
      in = OpenThroughFfmpeg(path, media, facts, error);
      if (!in) return nullptr;
    }
  }
  std::setvbuf(in.get(), nullptr, _IOFBF, kBufferBytes);
  WidenPipe(fileno(in.get()));
  return in;
}

bool InputEndedWell(const InputFile& in, std::string* error) {
  const std::shared_ptr<ChildProcess>& decoder = in.get_deleter().decoder;
  if (!decoder || decoder->Finish()) return true;
  *error = LastErrorLine(decoder->ErrorOutput());
  if (error->empty()) *error = Tr("ffmpeg stopped before the end of the file");
  return false;
}

std::string InputFailure(const InputFile& in, const std::string& readerError) {
  const std::shared_ptr<ChildProcess>& decoder = in.get_deleter().decoder;
  if (!decoder) return readerError;
  // The reader has already failed, so the result of Finish is ignored; only the program's error
  // text can replace the reader's message.
  decoder->Finish();
  const std::string reason = LastErrorLine(decoder->ErrorOutput());
  return reason.empty() ? readerError : reason;
}

std::string InputName(const std::string& path) { return path == "-" ? Tr("standard input") : path; }

}  // namespace quorvel::cli
