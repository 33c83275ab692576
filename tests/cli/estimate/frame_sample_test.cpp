#include "cli/estimate/frame_sample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quorvel::cli {
namespace {

TEST(FrameSample, KeepsFramesSpreadOverTheWholeClip) {
  for (int64_t length : {1, 5, 40, 41, 1000, 12345}) {
    FrameSample<int64_t> sample(10);
    for (int64_t n = 0; n < length; ++n)
      if (sample.Takes(n)) sample.Keep(n, n);
    const auto& kept = sample.Kept();
    SCOPED_TRACE(length);
    EXPECT_EQ(int64_t(kept.size()), std::min<int64_t>(length, std::max<int64_t>(kept.size(), 10)));
    EXPECT_LT(kept.size(), 20u);
    for (size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(kept[i].first, int64_t(i) * sample.Stride());  // evenly spaced from the start
      EXPECT_EQ(kept[i].second, kept[i].first);
    }
    EXPECT_GT(kept.back().first + sample.Stride(), length - 1);  // on to the end
  }
}

// What the streaming rule keeps of an N-frame stream, read frame by frame.
std::vector<int64_t> KeptByStreaming(int64_t frames, int64_t target) {
  FrameSample<int64_t> sample(target);
  for (int64_t n = 0; n < frames; ++n)
    if (sample.Takes(n)) sample.Keep(n, n);
  std::vector<int64_t> kept;
  for (const auto& k : sample.Kept()) kept.push_back(k.first);
  return kept;
}

// A reader that knows the length seeks straight to the frames the streaming
// rule would keep: the two must agree on every length.
TEST(FrameSample, SampledFramesAreWhatStreamingKeeps) {
  for (int64_t target : {1, 2, 3, 10, 16, 1000}) {
    for (int64_t frames = 0; frames <= 2500; ++frames)
      ASSERT_EQ(SampledFrames(frames, target), KeptByStreaming(frames, target))
          << frames << " frames, target " << target;
  }
  for (int64_t frames : {100000, 123457, 1 << 20})
    EXPECT_EQ(SampledFrames(frames, 16), KeptByStreaming(frames, 16)) << frames;
  // 100 frames, 16 wanted: every fourth, whether read from a file or a pipe.
  EXPECT_EQ(SampledFrames(100, 16).size(), 25u);
}

}  // namespace
}  // namespace quorvel::cli
