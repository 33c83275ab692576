/*
 * Runs ffmpeg as a child process without a shell, waits for it to end, and turns its exit into
 * true or a message. The argument strings stay unchanged once the pointer array is built, because
 * that array points into their own buffers.
 */
#include "quality/ffmpeg_convert.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <vector>

extern char** environ;

namespace quorvel::quality {

bool FfmpegTo444(const std::string& ffmpeg, const std::string& in420, const std::string& out444,
                 int bitDepth, std::string* error) {
  // At 10 bits this gives "format=yuv444p10le"; the 8-bit name has no depth suffix.
  const std::string format =
      bitDepth == 8 ? "format=yuv444p" : "format=yuv444p" + std::to_string(bitDepth) + "le";
  // -strict -1: the YUV4MPEG2 muxer writes depths above 8 bits only when asked.
  std::vector<std::string> args = {ffmpeg, "-v",  "error",        "-nostdin", "-y",
                                   "-i",   in420, "-vf",          format,     "-strict",
                                   "-1",   "-f",  "yuv4mpegpipe", out444};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp returns its error number instead of setting errno, so the message is made from
  // the result.
  const int spawned = posix_spawnp(&pid, ffmpeg.c_str(), nullptr, nullptr, argv.data(), environ);
  if (spawned != 0) {
    *error = "cannot run " + ffmpeg + ": " + std::strerror(spawned);
    return false;
  }
  int status = 0;
  // A signal can interrupt the wait while the child still runs; EINTR therefore means wait again.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      *error = std::string("waiting for ffmpeg: ") + std::strerror(errno);
      return false;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  *error = ffmpeg + " -vf " + format + " failed (" +
           (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                              : "signal " + std::to_string(WTERMSIG(status))) +
           ")";
  return false;
}

}  // namespace quorvel::quality
