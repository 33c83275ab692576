// The seed of a test program's random inputs: random on every run, printed
// once so a failure can be replayed with QUORVEL_SEED=<seed>.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace quorvel::test {

inline uint32_t Seed() {
  static const uint32_t seed = [] {
    const char* env = std::getenv("QUORVEL_SEED");
    const uint32_t s =
        env != nullptr ? uint32_t(std::strtoul(env, nullptr, 10)) : std::random_device{}();
    std::printf("random seed %u (replay with QUORVEL_SEED=%u)\n", s, s);
    return s;
  }();
  return seed;
}

}  // namespace quorvel::test
