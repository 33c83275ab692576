// Progress on standard error while a run goes: frames done and frames per
// second, redrawn on one line at most a few times a second, only when standard
// error is a terminal and not silenced; a one-line summary at the end unless
// silenced.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace quorvel::cli {

class Progress {
 public:
  // `label` starts every line ("quorvel", "quorvel compare"). `quiet` silences
  // both the running display and the summary.
  Progress(std::string label, bool quiet);
  // Call after each frame with the total done so far.
  void Update(int64_t frames);
  // Clears the running line and prints "<label>: N frames in S s (F fps)",
  // followed by ", <extra>" when there is one: what the run was.
  void Finish(int64_t frames, const std::string& extra = "");
  // Clears the running line (before printing an error message).
  void Clear();
  double Seconds() const;

 private:
  std::string label_;
  bool quiet_;
  bool live_;  // stderr is a terminal and not quiet
  bool lineShown_ = false;
  int shownWidth_ = 0;  // columns of the running line
  std::chrono::steady_clock::time_point start_, lastDraw_;
};

}  // namespace quorvel::cli
