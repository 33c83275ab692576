// Frames taken evenly across a clip of unknown length, read once from start
// to end (a pipe from a decoder): every `stride`-th frame is taken, and when
// twice `target` records are kept, every other one is dropped and the stride
// doubles. At the end between `target` and twice `target` frames (or all of
// a shorter clip) remain, evenly spread over the whole clip. Which frames
// remain depends only on the number of frames, never on how the stream
// arrived, so a file and a pipe of the same stream score the same frames.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace quorvel::cli {

// The frames (from 0, in order) a FrameSample of `target` keeps at the end of
// a stream of `frames` frames, computed without reading it: for a reader that
// knows the length and seeks straight to them.
std::vector<int64_t> SampledFrames(int64_t frames, int64_t target);

template <typename Record>
class FrameSample {
 public:
  explicit FrameSample(int64_t target) : target_(target < 1 ? 1 : target) {}

  // For a reader that knows the stream is `frames` long and brings the
  // frames SampledFrames lists among others: those are taken, and kept
  // without doubling, so the sample is the one a reading of every frame keeps.
  void KnowLength(int64_t frames) {
    fixed_ = SampledFrames(frames, target_);
    known_ = true;
  }

  // Whether frame `index` (from 0, in order) is one to take.
  bool Takes(int64_t index) const {
    return known_ ? std::binary_search(fixed_.begin(), fixed_.end(), index) : index % stride_ == 0;
  }

  // Keeps the record of a frame that Takes said to take.
  void Keep(int64_t index, Record record) {
    kept_.emplace_back(index, std::move(record));
    if (known_ || int64_t(kept_.size()) < 2 * target_) return;
    stride_ *= 2;
    size_t out = 0;
    for (size_t i = 0; i < kept_.size(); ++i) {
      if (kept_[i].first % stride_ != 0) continue;
      if (i != out) kept_[out] = std::move(kept_[i]);
      ++out;
    }
    kept_.resize(out);
  }

  const std::vector<std::pair<int64_t, Record>>& Kept() const { return kept_; }
  int64_t Stride() const { return stride_; }

 private:
  int64_t target_;
  int64_t stride_ = 1;
  bool known_ = false;
  std::vector<int64_t> fixed_;  // with a known length: SampledFrames
  std::vector<std::pair<int64_t, Record>> kept_;
};

}  // namespace quorvel::cli
