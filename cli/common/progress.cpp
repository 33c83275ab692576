#include "cli/common/progress.h"

#include <cstdio>

#include "cli/common/system.h"

namespace quorvel::cli {

namespace {

using Clock = std::chrono::steady_clock;

double Fps(int64_t frames, double seconds) { return seconds > 0 ? frames / seconds : 0.0; }

}  // namespace

Progress::Progress(std::string label, bool quiet)
    : label_(std::move(label)), quiet_(quiet), live_(!quiet && IsTerminal(stderr)),
      start_(Clock::now()), lastDraw_(start_) {}

double Progress::Seconds() const {
  return std::chrono::duration<double>(Clock::now() - start_).count();
}

void Progress::Update(int64_t frames) {
  if (!live_) return;
  const Clock::time_point now = Clock::now();
  if (lineShown_ && now - lastDraw_ < std::chrono::milliseconds(250)) return;
  lastDraw_ = now;
  char line[256];
  const int n = std::snprintf(line, sizeof(line), "%s: %lld frames, %.1f fps", label_.c_str(),
                              static_cast<long long>(frames), Fps(frames, Seconds()));
  // Blanks over what is left of a longer line before: no escape sequences, so
  // a Windows console shows it as a terminal does.
  const int shown = n < 0 ? 0 : n >= int(sizeof(line)) ? int(sizeof(line)) - 1 : n;
  std::fprintf(stderr, "\r%s%*s", line, shown < shownWidth_ ? shownWidth_ - shown : 0, "");
  std::fflush(stderr);
  shownWidth_ = shown;
  lineShown_ = true;
}

void Progress::Clear() {
  if (!lineShown_) return;
  std::fprintf(stderr, "\r%*s\r", shownWidth_, "");
  std::fflush(stderr);
  lineShown_ = false;
}

void Progress::Finish(int64_t frames, const std::string& extra) {
  Clear();
  if (quiet_) return;
  const double s = Seconds();
  std::fprintf(stderr, "%s: %lld frame%s in %.2f s (%.1f fps)%s\n", label_.c_str(),
               static_cast<long long>(frames), frames == 1 ? "" : "s", s, Fps(frames, s),
               extra.c_str());
}

}  // namespace quorvel::cli
