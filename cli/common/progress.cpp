/*
 * Draws a running count on standard error and ends it with a summary line. Update and Clear share
 * lineShown_ and shownWidth_: Update records how wide the text on screen is, and Clear blanks that
 * many columns. Finish clears first, so the summary starts on an empty line.
 */
#include "cli/common/progress.h"

#include <cstdio>

#include "cli/common/system.h"
#include "cli/language/text_columns.h"
#include "cli/language/translate.h"

namespace quorvel::cli {

namespace {

using Clock = std::chrono::steady_clock;

// Gives 0 rather than dividing by zero when no time has passed on the clock.
double Fps(int64_t frames, double seconds) { return seconds > 0 ? frames / seconds : 0.0; }

}  // namespace

// lastDraw_ copies start_, which works because the class declares start_ first.
Progress::Progress(std::string label, bool quiet)
    : label_(std::move(label)), quiet_(quiet), live_(!quiet && IsTerminal(stderr)),
      start_(Clock::now()), lastDraw_(start_) {}

double Progress::Seconds() const {
  return std::chrono::duration<double>(Clock::now() - start_).count();
}

void Progress::Update(int64_t frames) {
  if (!live_) return;
  const Clock::time_point now = Clock::now();
  // With no line on screen, at the start or after Clear, the draw is immediate; otherwise 250 ms
  // must pass, so at most four redraws a second.
  if (lineShown_ && now - lastDraw_ < std::chrono::milliseconds(250)) return;
  lastDraw_ = now;
  const std::string line = TrN("%1$s: %2$d frame, %3$.1f fps", "%1$s: %2$d frames, %3$.1f fps",
                               frames, label_, frames, Fps(frames, Seconds()));
  // Blanks over what is left of a longer line before: no escape sequences, so
  // a Windows console shows it as a terminal does.
  const int shown = TextColumns(line);
  // shownWidth_ still holds the previous line's width here: after 40 columns, a 37-column line
  // gets 3 blanks.
  WriteText(stderr, "\r" + PadToColumns(line, shownWidth_));
  std::fflush(stderr);
  shownWidth_ = shown;
  lineShown_ = true;
}

void Progress::Clear() {
  if (!lineShown_) return;
  WriteText(stderr, "\r" + std::string(size_t(shownWidth_), ' ') + "\r");
  std::fflush(stderr);
  lineShown_ = false;
}

void Progress::Finish(int64_t frames, const std::string& extra) {
  Clear();
  if (quiet_) return;
  // Read once, so that the seconds and the rate in the summary agree.
  const double s = Seconds();
  const std::string summary = extra.empty()
                                  ? TrN("%1$s: %2$d frame in %3$.2f s (%4$.1f fps)",
                                        "%1$s: %2$d frames in %3$.2f s (%4$.1f fps)", frames,
                                        label_, frames, s, Fps(frames, s))
                                  : TrN("%1$s: %2$d frame in %3$.2f s (%4$.1f fps), %5$s",
                                        "%1$s: %2$d frames in %3$.2f s (%4$.1f fps), %5$s", frames,
                                        label_, frames, s, Fps(frames, s), extra);
  WriteText(stderr, summary + "\n");
}

}  // namespace quorvel::cli
