// Peak signal-to-noise ratio of a reconstructed plane against its source, at
// the source's bit depth: 10 log10(peak^2 / MSE) with peak = 2^bits - 1, where
// MSE pools every sample of every frame added (so each frame of equal size
// weighs the same). Identical planes give +infinity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvel::cli {

// Sum of squared differences of two planes of equal size.
uint64_t SquaredError(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b);
// The same over `n` samples.
uint64_t SquaredError(const uint16_t* a, const uint16_t* b, size_t n);

class ErrorTotal {
 public:
  void Add(uint64_t squaredError, uint64_t samples);
  double Mse() const;               // 0 when nothing was added
  double Psnr(int bitDepth) const;  // +infinity when the MSE is 0
  uint64_t Samples() const { return samples_; }

 private:
  double sum_ = 0;  // exact per frame; a double keeps long clips from overflowing
  uint64_t samples_ = 0;
};

// PSNR of a mean squared error at `bitDepth` bits; +infinity for 0.
double PsnrFromMse(double mse, int bitDepth);

}  // namespace quorvel::cli
