// The plug-in built by this project, loaded through its export by the host
// stand-in, plus helpers that run small pictures through it inside guards.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "host/plugin_host.h"
#include "tests/support/built_plugin.h"
#include "tests/support/chroma_model.h"
#include "tests/support/guarded_frame.h"

namespace quorvel::test {

inline const host::PluginHost& Plugin() { return BuiltPlugin(); }

// Marks a sample whose input value the rule does not use.
constexpr int16_t kAny = 12345;

struct Picture {
  int32_t w = 0, h = 0;
  std::vector<int16_t> cb, cr;  // row-major, w * h
};

// Runs `in` through the plug-in in a frame with pitch w + 3 and guards, with
// random luma; fails the current test if anything outside the picture's
// chroma changed or the result was not 1. Returns the picture's chroma.
inline Picture RunThroughPlugin(const Picture& in, const host::Controls& controls) {
  std::mt19937 rng(in.w * 7919u + in.h);
  GuardedFrame frame(in.w, in.h, in.w + 3, 64, rng);
  for (int32_t y = 0; y < in.h; ++y)
    for (int32_t x = 0; x < in.w; ++x) {
      frame.At(x, y).cb = in.cb[size_t(y) * in.w + x];
      frame.At(x, y).cr = in.cr[size_t(y) * in.w + x];
    }
  frame.Snapshot();
  FrameRecord record = frame.Record();
  EXPECT_EQ(Plugin().Process(controls, record), 1);
  EXPECT_EQ(frame.OutsideChanges(), "");
  Picture out = in;
  for (int32_t y = 0; y < in.h; ++y)
    for (int32_t x = 0; x < in.w; ++x) {
      out.cb[size_t(y) * in.w + x] = frame.At(x, y).cb;
      out.cr[size_t(y) * in.w + x] = frame.At(x, y).cr;
    }
  return out;
}

// One column with the same values in Cb and Cr; checks that both come out
// alike (the rule is the same for both) and returns the column.
inline std::vector<int16_t> RunColumn(const std::vector<int16_t>& values, const host::Controls& c) {
  Picture in;
  in.w = 1;
  in.h = int32_t(values.size());
  in.cb = values;
  in.cr = values;
  const Picture out = RunThroughPlugin(in, c);
  EXPECT_EQ(out.cb, out.cr);
  return out.cb;
}

// A worked example on one column: input and expected output, top to bottom.
struct ColumnCase {
  const char* name;
  host::Controls controls;
  std::vector<int16_t> in, out;
};

inline void ExpectColumnCases(const std::vector<ColumnCase>& cases) {
  for (const ColumnCase& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(RunColumn(k.in, k.controls), k.out);
  }
}

}  // namespace quorvel::test
