/*
 * Finds out how closely each setting of the plug-in rebuilds the chroma of a frame.
 * SettingComparison spreads a 4:2:0 frame once, then runs the plug-in on a fresh copy for each
 * setting and sums the squared errors against the target. ErrorTable pools those sums over frames,
 * and its scoring methods turn them into PSNRs, gains and a sorted list. Settings are matched by
 * index alone from settings_ through FrameErrors to ErrorTable, so the list passed for scoring
 * must be in the order that was measured.
 */
#include "cli/scoring/setting_scores.h"

#include <algorithm>
#include <cmath>

#include "cli/scoring/subsample.h"
#include "cli/stream/host_buffer.h"

namespace quorvel::cli {

// interlacedSpread is not passed on, as it is no control of the plug-in: it describes how the
// buffer was filled beforehand.
host::Controls Setting::Controls() const {
  host::Controls c;
  c.vertical = vertical;
  c.horizontal = horizontal ? 1 : 0;
  c.progressive = progressive ? 1 : 0;
  return c;
}

std::vector<Setting> AllSettings(bool interlacedSpread) {
  const bool own = !interlacedSpread;  // the spread's own rule
  // Plain repetition has to stay at index 0, because ScoresFromMse measures each gain against the
  // first entry.
  std::vector<Setting> all = {{0, false, own, interlacedSpread}, {0, true, own, interlacedSpread}};
  for (int32_t v = 1; v <= 3; ++v)
    for (bool horizontal : {false, true})
      for (bool progressive : {false, true})
        all.push_back({v, horizontal, progressive, interlacedSpread});
  return all;
}

std::vector<std::string> QuorvelOptions(const Setting& s) {
  std::vector<std::string> args = {"-v", std::to_string(s.vertical)};
  if (s.horizontal) args.push_back("-H");
  args.push_back(s.interlacedSpread ? "--interlaced" : "--progressive");
  // The two flags have opposite senses, so equal values mean the rule is not the spread's own.
  // Vertical 1 with both false gives "-v 1 --progressive --rule interlaced".
  if (s.vertical != 0 && s.progressive == s.interlacedSpread) {
    args.push_back("--rule");
    args.push_back(s.progressive ? "progressive" : "interlaced");
  }
  return args;
}

std::string SettingName(const Setting& s) {
  std::string name =
      "vertical " + std::to_string(s.vertical) + ", horizontal " + (s.horizontal ? "on" : "off");
  if (s.vertical != 0) name += s.progressive ? ", progressive rule" : ", interlaced rule";
  return name;
}

// The plug-in host is held by reference and must outlive this object.
SettingComparison::SettingComparison(const host::PluginHost& plugin, bool interlaced)
    : plugin_(plugin), interlaced_(interlaced), settings_(AllSettings(interlaced)) {}

// Fills spread_, which RunOnSpread and Measure then copy, so it has to run before them for each
// new frame. The buffer is reallocated only when the number of pixels changes; rows lie end to end
// without padding.
void SettingComparison::Spread(const Planes& in420) {
  const size_t pixels = size_t(in420.width) * size_t(in420.height);
  if (spread_.size() != pixels) spread_.assign(pixels, YccPixel{});
  SpreadToHost(in420, interlaced_, spread_.data(), in420.width);
}

// The spread in use is the one fixed at construction; setting.interlacedSpread is not looked at. A
// setting from the other spread's list needs a SettingComparison built for that spread.
void SettingComparison::RunOnSpread(const Setting& setting, int32_t w, int32_t h, int bitDepth,
                                    Planes* out444) {
  // The plug-in works in place, so it gets a copy and spread_ stays intact for the next setting.
  work_ = spread_;
  plugin_.Process(setting.Controls(), work_.data(), w, h, w);
  const size_t pixels = size_t(w) * size_t(h);
  out444->width = out444->chromaWidth = w;
  out444->height = out444->chromaHeight = h;
  out444->bitDepth = bitDepth;
  out444->y.resize(pixels);
  out444->cb.resize(pixels);
  out444->cr.resize(pixels);
  GatherFromHost(work_.data(), w, out444, bitDepth);
}

void SettingComparison::Rebuild(const Planes& in420, const Setting& setting, Planes* out444) {
  Spread(in420);
  RunOnSpread(setting, in420.width, in420.height, in420.bitDepth, out444);
}

// `target` and `in420` must have the same width and height: the buffer is sized from `in420` but
// processed and read at the size of `target`. A region needs width times height flags, row by row.
FrameErrors SettingComparison::Measure(const Planes& target, const Planes& in420,
                                       const std::vector<uint8_t>* region) {
  Spread(in420);
  FrameErrors e;
  e.samples = uint64_t(target.width) * uint64_t(target.height);
  FindRuns(target.width, target.height, region);
  // The filter rebuilds Cb and Cr alike, so where both planes are one
  // (the luma standing in for each), their errors are one too.
  const bool alike = target.cb == target.cr && in420.cb == in420.cr;
  for (const Setting& setting : settings_) {
    work_ = spread_;
    plugin_.Process(setting.Controls(), work_.data(), target.width, target.height, target.width);
    uint64_t cb = 0, cr = 0, regionCb = 0, regionCr = 0;
    ChromaErrors(target, alike, &cb, &cr, &regionCb, &regionCr);
    e.cb.push_back(cb);
    e.cr.push_back(alike ? cb : cr);
    // Without a region regionCb and regionCr stay empty, rather than holding zeros.
    if (region != nullptr) {
      e.regionCb.push_back(regionCb);
      e.regionCr.push_back(alike ? regionCb : regionCr);
    }
  }
  return e;
}

void SettingComparison::FindRuns(int32_t w, int32_t h, const std::vector<uint8_t>* region) {
  // One entry more than there are rows, so that row h - 1 has an end too. With no region they all
  // stay 0, and the region loop in ChromaErrors has nothing to do.
  rowRuns_.assign(size_t(h) + 1, 0);
  regionRuns_.clear();
  if (region == nullptr) return;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* flags = region->data() + size_t(y) * size_t(w);
    for (int32_t x = 0; x < w;) {
      if (flags[x] == 0) {
        ++x;
        continue;
      }
      // Flags 0 1 1 0 0 1 give the runs (1, 2) and (5, 1). A run ends with its row even if the
      // next row begins flagged.
      const int32_t start = x;
      while (x < w && flags[x] != 0) ++x;
      regionRuns_.emplace_back(start, x - start);
    }
    // Set for rows without runs as well; the total then equals the one before it, which makes an
    // empty range.
    rowRuns_[size_t(y) + 1] = regionRuns_.size();
  }
}

// Each row is read back and compared while it is in cache: a frame read back
// whole and then compared went to memory and back for nothing, most of what
// a setting's score cost.
void SettingComparison::ChromaErrors(const Planes& target, bool cbOnly, uint64_t* cb, uint64_t* cr,
                                     uint64_t* regionCb, uint64_t* regionCr) {
  // Adds to the four totals without clearing them, so the caller starts them at 0. Both Cr totals
  // are left alone with cbOnly.
  const int32_t w = target.width;
  rowY_.resize(size_t(w));
  rowCb_.resize(size_t(w));
  rowCr_.resize(size_t(w));
  for (int32_t row = 0; row < target.height; ++row) {
    const size_t at = size_t(row) * size_t(w);
    GatherRowFromHost(work_.data() + at, w, target.bitDepth, rowY_.data(), rowCb_.data(),
                      rowCr_.data());
    *cb += SquaredError(target.cb.data() + at, rowCb_.data(), size_t(w));
    if (!cbOnly) *cr += SquaredError(target.cr.data() + at, rowCr_.data(), size_t(w));
    for (size_t r = rowRuns_[size_t(row)]; r < rowRuns_[size_t(row) + 1]; ++r) {
      // Starts count from the row's left edge, so the target's planes need `at` added while the
      // one-row buffers do not.
      const size_t x = size_t(regionRuns_[r].first), n = size_t(regionRuns_[r].second);
      *regionCb += SquaredError(target.cb.data() + at + x, rowCb_.data() + x, n);
      if (!cbOnly) *regionCr += SquaredError(target.cr.data() + at + x, rowCr_.data() + x, n);
    }
  }
}

// The source serves twice, as the origin of the 4:2:0 frame and as the target it is measured
// against. frame420_ keeps its content for Last420 until the next call.
void SettingComparison::AddFrame(const Planes& source444) {
  SubsampleTo420(source444, interlaced_, &frame420_);
  table_.Add(Measure(source444, frame420_));
}

void ErrorTable::Add(const FrameErrors& e) {
  // Sizes the totals on the first frame; later frames must bring the same number of settings, or
  // totals would be dropped or added. Region errors are not pooled.
  cb_.resize(e.cb.size());
  cr_.resize(e.cr.size());
  for (size_t i = 0; i < e.cb.size(); ++i) {
    cb_[i].Add(e.cb[i], e.samples);
    cr_[i].Add(e.cr[i], e.samples);
  }
  ++frames_;
}

namespace {

// Scores from each setting's Cb and Cr mean squared errors, best first.
std::vector<SettingScore> ScoresFromMse(const std::vector<Setting>& settings,
                                        const std::vector<double>& cb,
                                        const std::vector<double>& cr, int bitDepth) {
  std::vector<SettingScore> scores;
  for (size_t i = 0; i < settings.size() && i < cb.size(); ++i) {
    SettingScore s;
    s.setting = settings[i];
    s.cbPsnr = PsnrFromMse(cb[i], bitDepth);
    s.crPsnr = PsnrFromMse(cr[i], bitDepth);
    // The two errors are averaged before the PSNR is taken, not the PSNRs: at 8 bits, errors of 1
    // and 3 give 2 and 45.12 dB, where the mean of the two PSNRs would be about 45.7 dB.
    s.chromaMse = (cb[i] + cr[i]) / 2;
    s.chromaPsnr = PsnrFromMse(s.chromaMse, bitDepth);
    scores.push_back(s);
  }
  if (scores.empty()) return scores;
  // Read before the sort below, which may move repetition away from the front.
  const double repetition = scores[0].chromaPsnr;  // AllSettings puts it first
  for (SettingScore& s : scores) {
    // Infinite against infinite is no gain; an exact result against a lossy one is an infinite one.
    s.gain = s.chromaPsnr == repetition ? 0.0 : s.chromaPsnr - repetition;
  }
  // Merging with an empty list just sorts.
  return MergeScores(scores, {});
}

}  // namespace

std::vector<SettingScore> ErrorTable::Scores(const std::vector<Setting>& settings,
                                             int bitDepth) const {
  if (frames_ == 0) return {};
  std::vector<double> cb, cr;
  for (size_t i = 0; i < cb_.size(); ++i) {
    cb.push_back(cb_[i].Mse());
    cr.push_back(cr_[i].Mse());
  }
  return ScoresFromMse(settings, cb, cr, bitDepth);
}

std::vector<SettingScore> ErrorTable::MeanScores(const ErrorTable& a, const ErrorTable& b,
                                                 const std::vector<Setting>& settings,
                                                 int bitDepth) {
  if (a.frames_ == 0 || b.frames_ == 0) return {};
  std::vector<double> cb, cr;
  for (size_t i = 0; i < a.cb_.size() && i < b.cb_.size(); ++i) {
    // Averages the two means, not the pooled sums, so a table with many more samples counts no
    // more than the other.
    cb.push_back((a.cb_[i].Mse() + b.cb_[i].Mse()) / 2);
    cr.push_back((a.cr_[i].Mse() + b.cr_[i].Mse()) / 2);
  }
  return ScoresFromMse(settings, cb, cr, bitDepth);
}

std::vector<SettingScore> ErrorTable::WeighedScores(
    const std::vector<std::pair<const ErrorTable*, double>>& tables,
    const std::vector<Setting>& settings, int bitDepth) {
  size_t n = settings.size();
  for (const auto& t : tables) {
    if (t.first->frames_ == 0) return {};
    // The shortest table bounds the loop, so no index runs past any of them.
    n = std::min(n, t.first->cb_.size());
  }
  std::vector<double> cb(n, 1.0), cr(n, 1.0);
  for (const auto& t : tables)
    for (size_t i = 0; i < n; ++i) {
      // With weights 1.5 and -0.5, errors of 4 and 16 give 8 times 0.25, that is 2. The floor is
      // needed because a zero error would wipe out the other tables' factors under a positive
      // weight and become infinite under a negative one.
      cb[i] *= std::pow(std::max(t.first->cb_[i].Mse(), kLeastMse), t.second);
      cr[i] *= std::pow(std::max(t.first->cr_[i].Mse(), kLeastMse), t.second);
    }
  return ScoresFromMse(settings, cb, cr, bitDepth);
}

std::vector<SettingScore> MergeScores(std::vector<SettingScore> a,
                                      const std::vector<SettingScore>& b) {
  a.insert(a.end(), b.begin(), b.end());
  // The sort is stable, so settings with equal errors keep their order, those of `a` ahead of
  // those of `b`.
  std::stable_sort(a.begin(), a.end(), [](const SettingScore& x, const SettingScore& y) {
    return x.chromaMse < y.chromaMse;
  });
  return a;
}

}  // namespace quorvel::cli
