#include "cli/stream/pipe.h"

namespace quorvel::cli {

// Windows has no SIGPIPE: a closed pipe is a write error already.
void IgnoreBrokenPipe() {}

// An anonymous pipe's buffer is fixed by the process that made it.
void WidenPipe(int) {}

}  // namespace quorvel::cli
