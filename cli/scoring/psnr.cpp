/*
 * Sums squared sample differences and turns their mean into decibels: each frame's SquaredError is
 * added to an ErrorTotal, whose Psnr goes through PsnrFromMse.
 */
#include "cli/scoring/psnr.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "cli/scoring/squared_error.h"

namespace quorvel::cli {

uint64_t SquaredError(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
  return SquaredError(a.data(), b.data(), a.size() < b.size() ? a.size() : b.size());
}

uint64_t SquaredError(const uint16_t* a, const uint16_t* b, size_t n) {
  // Chosen on the first call and kept for the later ones.
  static SquaredErrorFn* const kernel = SquaredErrorFor(true);
  return kernel(a, b, n);
}

void ErrorTotal::Add(uint64_t squaredError, uint64_t samples) {
  sum_ += double(squaredError);
  samples_ += samples;
}

double ErrorTotal::Mse() const { return samples_ == 0 ? 0.0 : sum_ / double(samples_); }

double ErrorTotal::Psnr(int bitDepth) const { return PsnrFromMse(Mse(), bitDepth); }

double PsnrFromMse(double mse, int bitDepth) {
  if (mse <= 0) return std::numeric_limits<double>::infinity();
  const double peak = double((uint32_t{1} << bitDepth) - 1);
  // At 8 bits the peak is 255, so an MSE of 1 gives about 48.13 dB.
  return 10.0 * std::log10(peak * peak / mse);
}

}  // namespace quorvel::cli
