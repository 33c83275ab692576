// Whether a run's peak memory is there before the run starts, so that a
// stream too large for the memory at hand is refused at once rather than
// after a long analysis.
#pragma once

#include <cstdint>

namespace quorvel::cli {

// Reserves `bytes` and frees them at once: only address space is taken, not
// memory. False when the system refuses them (ulimit -v, a 32-bit process).
bool AddressSpaceFor(int64_t bytes);

}  // namespace quorvel::cli
