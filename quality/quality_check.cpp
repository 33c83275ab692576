/*
 * Scores rebuilt chroma against a 4:4:4 clip in one pass, or two with ffmpeg. The first pass
 * subsamples each frame through the setting comparison, hands that same 4:2:0 to zimg and, when
 * ffmpeg is wanted, writes it to a scratch file. Once that file is closed, ffmpeg converts it and
 * the second pass rewinds the clip to compare it with the output frame by frame. Errors add up
 * over the whole clip before they become a PSNR.
 */
#include "quality/quality_check.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "cli/scoring/psnr.h"
#include "cli/stream/y4m.h"
#include "quality/ffmpeg_convert.h"
#include "quality/zimg_upsample.h"

namespace quorvel::quality {

using cli::ErrorTotal;
using cli::Planes;
using cli::Y4mReader;

namespace {

// Squared errors of rebuilt chroma against the source, over every frame.
struct ChromaError {
  ErrorTotal cb, cr;
  void Add(const Planes& source, const Planes& rebuilt) {
    // Both frames are 4:4:4, so a chroma plane has as many samples as the picture; the product is
    // taken in 64 bits.
    const uint64_t samples = uint64_t(source.width) * uint64_t(source.height);
    cb.Add(cli::SquaredError(source.cb, rebuilt.cb), samples);
    cr.Add(cli::SquaredError(source.cr, rebuilt.cr), samples);
  }
  // The two MSEs are averaged before the logarithm: 2 for Cb and 4 for Cr give the PSNR of 3, not
  // the mean of two PSNRs.
  double Psnr(int bitDepth) const { return cli::PsnrFromMse((cb.Mse() + cr.Mse()) / 2, bitDepth); }
};

// A folder of its own under $TMPDIR, removed with what it holds.
class ScratchDir {
 public:
  bool Make(std::string* error) {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvel-quality.XXXXXX";
    // mkdtemp writes the folder's real name over the X's in place, so path holds it afterwards.
    if (!mkdtemp(path.data())) {
      *error = "cannot make a temporary folder in " + path.substr(0, path.rfind('/'));
      return false;
    }
    path_ = path;
    return true;
  }
  // Every name handed out is remembered for removal, whether or not the file ever comes to exist.
  std::string File(const char* name) {
    files_.push_back(path_ + "/" + name);
    return files_.back();
  }
  ~ScratchDir() {
    // The files go first, as rmdir removes only an empty folder. An empty path_ means that no
    // folder was made.
    for (const std::string& f : files_) unlink(f.c_str());
    if (!path_.empty()) rmdir(path_.c_str());
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// ffmpeg's result read back from `path` and scored against the clip, frame
// by frame from the first.
bool ScoreFfmpegOutput(const std::string& path, SourceClip* clip, int64_t frames, double* psnr,
                       std::string* error) {
  File in(std::fopen(path.c_str(), "rb"));
  if (!in) {
    *error = "cannot read ffmpeg's output " + path;
    return false;
  }
  Y4mReader reader(in.get());
  cli::Y4mFormat format;
  if (!reader.ReadHeader(&format, error)) return false;
  const cli::Y4mFormat& want = clip->Format();
  if (!format.chroma444 || format.bitDepth != want.bitDepth || format.width != want.width ||
      format.height != want.height) {
    *error = "ffmpeg wrote " + cli::ColorTagFor(format) + " " + std::to_string(format.width) + "x" +
             std::to_string(format.height) + ", not the source's size and depth at 4:4:4";
    return false;
  }
  if (!clip->Rewind(error)) return false;
  ChromaError total;
  Planes source, rebuilt;
  for (int64_t n = 0; n < frames; ++n) {
    // A clip that ends early brings no message of its own, so one is made here; a read error keeps
    // the message it came with.
    if (clip->Next(&source, error) != Y4mReader::Result::kFrame) {
      if (error->empty()) *error = clip->Name() + " changed while it was read";
      return false;
    }
    if (reader.ReadFrame(&rebuilt, error) != Y4mReader::Result::kFrame) {
      if (error->empty()) *error = "ffmpeg wrote " + std::to_string(n) + " frames";
      return false;
    }
    total.Add(source, rebuilt);
  }
  *psnr = total.Psnr(want.bitDepth);
  return true;
}

// The 4:2:0 that ffmpeg will read, written in `scratch`: the clip's header
// made 4:2:0 as the subsampler makes it.
bool Open420ForFfmpeg(const SourceClip& clip, bool interlaced, ScratchDir* scratch, File* stream420,
                      std::unique_ptr<cli::Y4mWriter>* writer, std::string* path420,
                      std::string* error) {
  if (!scratch->Make(error)) return false;
  *path420 = scratch->File("source420.y4m");
  stream420->reset(std::fopen(path420->c_str(), "wb"));
  if (!*stream420) {
    *error = "cannot write " + *path420;
    return false;
  }
  *writer = std::make_unique<cli::Y4mWriter>(stream420->get());
  cli::Y4mFormat f = clip.Format();
  f.chroma444 = false;
  f.colorTag = f.bitDepth == 8 ? "420mpeg2" : "";
  // The tag follows the scan chosen for the check, not the source's own: a source forced to
  // interlaced is written as 't' whatever its header said.
  f.interlace = interlaced ? 't' : 'p';
  if (!(*writer)->WriteHeader(f)) {
    *error = "cannot write " + *path420;
    return false;
  }
  return true;
}

}  // namespace

bool MeasureQuality(const host::PluginHost& plugin, SourceClip* clip, bool interlaced,
                    const std::string& ffmpeg, QualityFigures* figures, std::string* error) {
  const int bitDepth = clip->Format().bitDepth;
  // Declared before the stream so that it is destroyed after it: on an early return the file is
  // closed before it and its folder are removed.
  ScratchDir scratch;
  File stream420;
  std::unique_ptr<cli::Y4mWriter> writer;
  std::string path420;
  if (!ffmpeg.empty() &&
      !Open420ForFfmpeg(*clip, interlaced, &scratch, &stream420, &writer, &path420, error))
    return false;

  if (!clip->Rewind(error)) return false;
  cli::SettingComparison comparison(plugin, interlaced);
  ChromaError zimg;
  Planes source, upsampled;
  for (;;) {
    const Y4mReader::Result r = clip->Next(&source, error);
    if (r == Y4mReader::Result::kError) return false;
    if (r == Y4mReader::Result::kEnd) break;
    // AddFrame makes the 4:2:0 that Last420 returns, so it has to come before zimg and the writer,
    // which then work from the very same samples.
    comparison.AddFrame(source);
    if (!ZimgUpsample(comparison.Last420(), interlaced, &upsampled, error)) return false;
    zimg.Add(source, upsampled);
    if (writer && !writer->WriteFrame(comparison.Last420())) {
      *error = "cannot write " + path420;
      return false;
    }
  }
  figures->frames = comparison.Frames();
  // Without a frame there is no error to average and no best setting to pick.
  if (figures->frames == 0) {
    *error = clip->Name() + ": no frames to compare";
    return false;
  }
  const cli::SettingScore best = comparison.Scores(bitDepth).front();
  figures->best = best.setting;
  figures->quorvel = best.chromaPsnr;
  figures->zimg = zimg.Psnr(bitDepth);
  figures->ffmpeg.reset();
  if (ffmpeg.empty()) return true;

  // Closing flushes what is still buffered, so ffmpeg sees the whole file and a full disk is
  // noticed here. release() gives up ownership, or the stream would be closed twice.
  if (std::fclose(stream420.release()) != 0) {
    *error = "cannot write " + path420;
    return false;
  }
  // The name is registered before ffmpeg runs, so a partly written output is removed as well.
  const std::string path444 = scratch.File("source444.y4m");
  double psnr = 0;
  if (!FfmpegTo444(ffmpeg, path420, path444, bitDepth, error) ||
      !ScoreFfmpegOutput(path444, clip, figures->frames, &psnr, error))
    return false;
  figures->ffmpeg = psnr;
  return true;
}

}  // namespace quorvel::quality
