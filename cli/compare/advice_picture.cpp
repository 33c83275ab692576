/*
 * Draws one frame's chroma under plain repetition and under the best setting, then writes the
 * image out. AdvicePicture picks the exact or the estimated layout from the summary; both rebuild
 * the two versions from the frame's 4:2:0, choose one crop for all panels, and hand heading,
 * panels and crop to ComparisonPicture. The best setting is taken from the front of advice.scores,
 * so that list must have it first and must not be empty. WriteAdvicePicture is a separate last
 * step, which commits the file only once the whole image is written.
 */
#include "cli/compare/advice_picture.h"

#include <vector>

#include "cli/compare/picture.h"
#include "cli/compare/report.h"
#include "cli/estimate/scan_reading.h"

namespace quorvel::cli {
namespace {

std::string Psnrs(const SettingScore& s) {
  return "Cb " + FormatPsnr(s.cbPsnr) + "  Cr " + FormatPsnr(s.crPsnr) + " dB";
}

std::string CropLine(const CropRect& crop, const char* where) {
  return "Crop " + std::to_string(crop.w) + "x" + std::to_string(crop.h) + " at (" +
         std::to_string(crop.x) + ", " + std::to_string(crop.y) + "), enlarged " +
         std::to_string(Magnification(crop)) + "x, " + where;
}

// Against the 4:4:4 source: the source, plain repetition and the best
// setting, each with its PSNRs; the crop where the best gains most.
RgbImage ExactPicture(const Advice& advice, const PictureFrame& p, int64_t frame) {
  const CompareSummary& summary = advice.summary;
  const SettingScore* repetition = &advice.scores.front();
  // The front entry stays only when no score is repetition, and both panels then show the same
  // setting. If several rows are repetition, the last one is used.
  for (const SettingScore& s : advice.scores)
    if (s.setting.IsRepetition()) repetition = &s;
  const SettingScore& best = advice.scores.front();
  // Slot 1 serves the interlaced spread, slot 0 the other; the slot used must not be null.
  SettingComparison& comparison = *p.comparisons[best.setting.interlacedSpread ? 1 : 0];
  Planes repeated, rebuilt;
  comparison.Rebuild(*p.frame420, repetition->setting, &repeated);
  comparison.Rebuild(*p.frame420, best.setting, &rebuilt);
  const Planes& source = *p.source;
  const CropRect size = DefaultCropSize(source.width, source.height);
  const CropRect crop = ChooseCrop(source, repeated, rebuilt, size.w, size.h);
  // At vertical 0 no rule is named, and the comma after the horizontal part goes with it:
  // "vertical 0, horizontal on", then the gain alone.
  const std::string rule = best.setting.vertical == 0 ? ""
                           : best.setting.progressive ? "progressive rule"
                                                      : "interlaced rule";
  const std::vector<std::string> heading = {
      "quorvel compare: frame " + std::to_string(frame) + " of " + summary.source + ", " +
          (summary.interlaced ? "interlaced" : "progressive"),
      CropLine(crop, "where the best setting gains most."),
      "PSNR of the rebuilt chroma over all " + std::to_string(summary.frames) + " frames.",
  };
  // The panels point at the local planes, which have to live until the picture is drawn.
  const std::vector<PicturePanel> panels = {
      {&source,
       {"Source (4:4:4)", std::to_string(source.width) + "x" + std::to_string(source.height) +
                              ", " + std::to_string(source.bitDepth) + "-bit"}},
      {&repeated, {"Plain repetition", "vertical 0, horizontal off", Psnrs(*repetition)}},
      {&rebuilt,
       {"Best setting",
        "vertical " + std::to_string(best.setting.vertical) + ", horizontal " +
            (best.setting.horizontal ? "on" : "off") + (rule.empty() ? "" : ","),
        rule.empty() ? FormatGain(best.gain) + " dB" : rule + ", " + FormatGain(best.gain) + " dB",
        Psnrs(best), "quorvel " + JoinOptions(best.setting)}},
  };
  return ComparisonPicture(heading, panels, crop);
}

// Estimated: the stream's chroma under plain repetition beside the
// recommended setting (and the source where known, which the estimate did
// not use); the crop where the two differ most.
RgbImage EstimatedPicture(const Advice& advice, const PictureFrame& p, int64_t frame) {
  const CompareSummary& summary = advice.summary;
  const SettingScore& best = advice.scores.front();
  // Repetition is made here rather than looked up in the scores. It takes the best setting's
  // spread, so that one comparison rebuilds both.
  Setting repetition;
  repetition.interlacedSpread = best.setting.interlacedSpread;
  repetition.progressive = !repetition.interlacedSpread;
  SettingComparison& comparison = *p.comparisons[best.setting.interlacedSpread ? 1 : 0];
  Planes repeated, rebuilt;
  comparison.Rebuild(*p.frame420, repetition, &repeated);
  comparison.Rebuild(*p.frame420, best.setting, &rebuilt);
  const CropRect size = DefaultCropSize(rebuilt.width, rebuilt.height);
  // The best setting's own planes stand as the reference, so only repetition can differ from it.
  // The source plays no part in the choice, even when it is known.
  const CropRect crop = ChooseCrop(rebuilt, repeated, rebuilt, size.w, size.h);
  const std::vector<std::string> heading = {
      "quorvel compare: frame " + std::to_string(frame) + " of " + summary.source + ", read as " +
          DescribeVerdict(summary.reading),
      CropLine(crop, "where the two differ most."),
      std::string("Gain estimated from ") +
          (summary.EstimatedFromBoth() ? "luma and chroma" : "luma") + " over " +
          std::to_string(summary.scored) + " frames.",
  };
  std::vector<PicturePanel> panels;
  if (summary.truth && p.source != nullptr)
    panels.push_back({p.source, {"Source (4:4:4)", "not used by the estimate"}});
  panels.push_back(
      {&repeated,
       {"The stream's chroma", "plain repetition", "quorvel " + JoinOptions(repetition)}});
  panels.push_back(
      {&rebuilt,
       {"Recommended setting", SettingName(best.setting), FormatGain(best.gain) + " dB (estimated)",
        "quorvel " + JoinOptions(best.setting)}});
  return ComparisonPicture(heading, panels, crop);
}

}  // namespace

RgbImage AdvicePicture(const Advice& advice, const PictureFrame& picture, int64_t frame) {
  return advice.summary.estimated ? EstimatedPicture(advice, picture, frame)
                                  : ExactPicture(advice, picture, frame);
}

bool WriteAdvicePicture(const RgbImage& image, OutputFile* png, std::string* error) {
  if (WritePngTo(png->Stream(), image, error) && png->Commit(error)) return true;
  png->Discard();
  // Asked after Discard, so that the message tells what remains: "out.png: cause; what was left",
  // or just "out.png: cause" when `left` is empty.
  const std::string left = png->LeftAsItWas();
  *error = png->Name() + ": " + *error + (left.empty() ? "" : "; " + left);
  return false;
}

}  // namespace quorvel::cli
