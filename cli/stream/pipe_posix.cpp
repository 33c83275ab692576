/*
 * Pipe setup through signal and Linux's F_SETPIPE_SZ.
 */
#include "cli/stream/pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

namespace quorvel::cli {

void IgnoreBrokenPipe() { signal(SIGPIPE, SIG_IGN); }

void WidenPipe(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  // Halves the request until one is granted, 128 KiB being the last tried.
  for (int size = 1 << 20; size > 65536; size /= 2) {
    if (fcntl(fd, F_SETPIPE_SZ, size) >= 0) return;
  }
}

}  // namespace quorvel::cli
