// Pipes on either side of a command.
#pragma once

namespace quorvel::cli {

// Ignores SIGPIPE, so that a closed pipe shows up as a write error (EPIPE).
void IgnoreBrokenPipe();

// When `fd` is a pipe, asks for a 1 MiB pipe buffer (as far as the system
// allows), so that whole frames pass with fewer switches between the
// processes on either side.
void WidenPipe(int fd);

}  // namespace quorvel::cli
