// The sum of squared differences of two runs of samples (any depth up to 16
// bits): what every setting's score is made of, so where scoring spends much
// of its time. The C version is the reference the vector ones match exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvel::cli {

using SquaredErrorFn = uint64_t(const uint16_t* a, const uint16_t* b, size_t n);

SquaredErrorFn SquaredError_C, SquaredError_SSE2, SquaredError_AVX2;

// The C version, or the fastest this CPU runs when `vector` is true.
SquaredErrorFn* SquaredErrorFor(bool vector);
// Every version this CPU runs, the C one first: for testing them alike.
std::vector<SquaredErrorFn*> SquaredErrorVersions();

}  // namespace quorvel::cli
