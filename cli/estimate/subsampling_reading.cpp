/*
 * Gathers running sums of how strongly chroma lines alternate and how strongly each of two luma
 * versions does at the same samples, then turns them into a correlation per version. Being plain
 * sums, the evidence of several frames can be added before Correlation is asked.
 */
#include "cli/estimate/subsampling_reading.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace quorvel::cli {
namespace {

// |line j - mean of lines j - 1 and j + 1| at column i: how much a line
// stands apart from the lines on either side.
int32_t Alternation(const std::vector<uint16_t>& p, int32_t w, int32_t j, int32_t i) {
  const size_t at = size_t(j) * size_t(w) + size_t(i);
  // Twice the distance from the mean, which keeps it in integers; a constant factor does not
  // change a correlation. Line j needs a neighbour on both sides.
  return std::abs(2 * int32_t(p[at]) - int32_t(p[at - size_t(w)]) - int32_t(p[at + size_t(w)]));
}

}  // namespace

void SubsamplingEvidence::Add(const SubsamplingEvidence& e) {
  n += e.n;
  c += e.c;
  cc += e.cc;
  for (int m : {0, 1}) {
    l[m] += e.l[m];
    ll[m] += e.ll[m];
    cl[m] += e.cl[m];
  }
}

double SubsamplingEvidence::Correlation(int made) const {
  if (n == 0) return 0;
  // These are n times the variances, as the numerator below is n times the covariance, so n
  // cancels. Chroma 0, 2 against luma 0, 4 gives 2, 8 and 4: a correlation of 1.
  const double varC = cc - c * c / n, varL = ll[made] - l[made] * l[made] / n;
  if (varC <= 0 || varL <= 0) return 0;
  return (cl[made] - c * l[made] / n) / std::sqrt(varC * varL);
}

SubsamplingEvidence MeasureSubsampling(const Planes& frame420,
                                       const std::vector<uint16_t>& lumaWhole,
                                       const std::vector<uint16_t>& lumaFields) {
  SubsamplingEvidence e;
  const int32_t cw = frame420.chromaWidth, ch = frame420.chromaHeight;
  if (ch < 3) return e;
  const std::vector<uint16_t>* luma[2] = {&lumaWhole, &lumaFields};
  for (int32_t j = 1; j + 1 < ch; ++j) {
    for (int32_t i = 0; i < cw; ++i) {
      const double c = Alternation(frame420.cb, cw, j, i) + Alternation(frame420.cr, cw, j, i);
      e.n += 1;
      e.c += c;
      e.cc += c * c;
      for (int m : {0, 1}) {
        const double l = Alternation(*luma[m], cw, j, i);
        e.l[m] += l;
        e.ll[m] += l * l;
        e.cl[m] += c * l;
      }
    }
  }
  return e;
}

}  // namespace quorvel::cli
