/*
 * Probes with malloc; a negative size or one beyond size_t is refused without trying.
 */
#include "cli/common/memory.h"

#include <cstdint>
#include <cstdlib>

namespace quorvel::cli {

bool AddressSpaceFor(int64_t bytes) {
  void* probe = bytes >= 0 && uint64_t(bytes) <= SIZE_MAX ? std::malloc(size_t(bytes)) : nullptr;
  std::free(probe);
  return probe != nullptr;
}

}  // namespace quorvel::cli
