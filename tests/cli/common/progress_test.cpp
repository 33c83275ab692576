/*
 * Checks what the progress display writes to standard error when the stream is captured, when it
 * is a terminal, and when quiet is asked for. One helper captures the stream through the test
 * library; the other puts a pseudo-terminal in its place, since the display redraws its line only
 * there. Patterns match the texts because times and rates vary between runs.
 */
#include "cli/common/progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <string>

namespace quorvel::cli {
namespace {

std::string Stderr(const std::function<void()>& run) {
  testing::internal::CaptureStderr();
  run();
  return testing::internal::GetCapturedStderr();
}

// What `run` writes on standard error when standard error is a terminal.
std::string StderrOnATerminal(const std::function<void()>& run) {
  int master = -1, slave = -1;
  // The quiet test expects an empty string, so without a recorded failure it would pass here
  // unnoticed.
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty failed";
    return "";
  }
  // Flushing before each switch of the descriptor keeps earlier text out of the terminal and gets
  // the output of run into it. Nothing reads until run returns, so that output must fit the
  // terminal's buffer or the write would block.
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  dup2(slave, STDERR_FILENO);
  run();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(slave);
  // An empty terminal now makes read return at once, which ends the loop below.
  fcntl(master, F_SETFL, O_NONBLOCK);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(master, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  close(master);
  return out;
}

TEST(Progress, NotATerminalGetsTheSummaryOnly) {
  const std::string err = Stderr([] {
    Progress p("quorvel", false);
    for (int64_t n = 1; n <= 3; ++n) p.Update(n);
    p.Clear();
    p.Finish(3, "64x48 4:2:0");
  });
  EXPECT_TRUE(std::regex_match(
      err, std::regex(R"(quorvel: 3 frames in \d+\.\d\d s \(\d+\.\d fps\), 64x48 4:2:0\n)")))
      << err;
  EXPECT_TRUE(std::regex_match(Stderr([] { Progress("x", false).Finish(1); }),
                               std::regex(R"(x: 1 frame in \d+\.\d\d s \(\d+\.\d fps\)\n)")));
}

TEST(Progress, QuietSaysNothing) {
  EXPECT_EQ(Stderr([] {
              Progress p("quorvel", true);
              p.Update(1);
              p.Finish(1, "more");
            }),
            "");
  EXPECT_EQ(StderrOnATerminal([] {
              Progress p("quorvel", true);
              p.Update(1);
              p.Clear();
              p.Finish(1);
            }),
            "");
}

TEST(Progress, OnATerminalTheLineIsRedrawnAndClearedBeforeAnythingElse) {
  const std::string err = StderrOnATerminal([] {
    Progress p("quorvel compare", false);
    p.Update(1);
    p.Update(2);  // too soon after the first: not drawn
    p.Clear();
    p.Clear();  // nothing shown any more: nothing to clear
    std::fputs("message\n", stderr);
    p.Finish(2);
  });
  // The pattern allows one drawn line and one wipe, made of spaces between two carriage returns. A
  // terminal may turn a newline into carriage return and newline, hence the optional \r.
  EXPECT_TRUE(std::regex_match(
      err, std::regex("\rquorvel compare: 1 frame, \\d+\\.\\d fps\r {31,}\rmessage\r?\n"
                      "quorvel compare: 2 frames in [^\n]*\r?\n")))
      << testing::PrintToString(err);
}

}  // namespace
}  // namespace quorvel::cli
