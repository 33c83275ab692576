#include "chroma/fused.h"

#include <cstdint>

namespace quorvel {
namespace {

// Runs the horizontal pass on the rows the vertical step has finished with,
// top to bottom, each row once, skipping the rows a kernel that does both
// steps has already made final.
class HorizontalBehind {
 public:
  HorizontalBehind(const FrameView& f, bool on, HorizontalRowFn* row)
      : f_(f), row_(on ? row : nullptr) {}

  // Row y, not yet reached, has had the horizontal pass. The sweeps report
  // rows at most a few groups ahead of the ones they have finished.
  void Done(int32_t y) { done_ |= uint64_t(1) << (y - next_); }

  // Rows 0 .. rows-1 are final.
  void Finished(int32_t rows) {
    if (row_ == nullptr) return;
    const int32_t end = rows < f_.h ? rows : f_.h;
    for (; next_ < end; ++next_, done_ >>= 1) {
      if ((done_ & 1) == 0) row_(f_.Row(next_), f_.w);
    }
  }

 private:
  const FrameView& f_;
  HorizontalRowFn* row_;
  int32_t next_ = 0;
  uint64_t done_ = 0;  // bit i: row next_ + i is done
};

// The prefetch distance for a row kernel call: `rows` rows down, if the
// lowest row that reaches, `lowest`, is in the picture; otherwise none.
ptrdiff_t Ahead(const FrameView& f, int32_t rows, int32_t lowest) {
  return lowest < f.h ? ptrdiff_t(rows) * f.pitch : 0;
}

// The steps of a sweep, on picture rows, with the kernels that suit it:
//   vertical only: the full row kernels;
//   with the horizontal pass, where the level has kernels doing both: those,
//     and the horizontal pass alone on the rows the vertical step leaves;
//   with the horizontal pass otherwise: the even-column kernels (the pass
//     rewrites the odd columns anyway), the pass following a few rows behind.
class Steps {
 public:
  Steps(const FrameView& f, bool horizontal, const RowKernels& k)
      : f_(f), k_(k), both_(horizontal && k.avgUpHorizontal != nullptr),
        h_(f, horizontal, k.horizontal) {}

  void AvgUp(int32_t dst, int32_t a, int32_t b, ptrdiff_t ahead) {
    Avg(k_.avgUp, k_.avgUpHorizontal, dst, a, b, ahead);
  }
  void AvgDown(int32_t dst, int32_t a, int32_t b, ptrdiff_t ahead) {
    Avg(k_.avgDown, k_.avgDownHorizontal, dst, a, b, ahead);
  }
  void Blend31(int32_t a, int32_t b, ptrdiff_t ahead) {
    Blend(both_ ? k_.blend31Horizontal : k_.blend31, a, b, ahead);
  }
  void Blend53(int32_t x, int32_t y, ptrdiff_t ahead) {
    Blend(both_ ? k_.blend53Horizontal : k_.blend53, x, y, ahead);
  }
  void CopyChroma(int32_t dst, int32_t src) { CopyChromaRow(f_.Row(dst), f_.Row(src), f_.w); }
  // The interlaced averages' field-edge rule (interlaced_average.cpp): row r
  // from the carriers of its field two rows above and below, or, when the one
  // below is outside the frame, a copy of the one above.
  void FieldAvgUp(int32_t r, ptrdiff_t ahead) { FieldRow(true, r, ahead); }
  void FieldAvgDown(int32_t r, ptrdiff_t ahead) { FieldRow(false, r, ahead); }
  // Rows 0 .. rows-1 are final as far as the vertical step goes.
  void Finished(int32_t rows) { h_.Finished(rows); }

 private:
  // With the kernel doing both steps, the row above (a carrier row, which
  // no vertical step writes) gets the horizontal pass too.
  void Avg(AvgRowFn* vertical, AvgHorizontalRowFn* both, int32_t dst, int32_t a, int32_t b,
           ptrdiff_t ahead) {
    if (!both_) {
      vertical(f_.Row(dst), f_.Row(a), f_.Row(b), f_.w, ahead);
      return;
    }
    both(f_.Row(dst), f_.Row(a), f_.Row(b), f_.w, ahead);
    h_.Done(dst);
    h_.Done(a);
  }
  void FieldRow(bool up, int32_t r, ptrdiff_t ahead) {
    if (r + 2 >= f_.h) CopyChroma(r, r - 2);
    else if (up) AvgUp(r, r - 2, r + 2, ahead);
    else AvgDown(r, r - 2, r + 2, ahead);
  }
  template <typename BlendFn>
  void Blend(BlendFn* kernel, int32_t a, int32_t b, ptrdiff_t ahead) {
    kernel(f_.Row(a), f_.Row(b), f_.w, ahead);
    if (both_) {
      h_.Done(a);
      h_.Done(b);
    }
  }

  const FrameView& f_;
  RowKernels k_;
  bool both_;
  HorizontalBehind h_;
};

// Each sweep applies its kernel's rule in one order that reads no row after
// writing it (the row rules and edges are those of the reference kernels)
// and reports how far down the rows are final.

void ProgressiveAverageSweep(const FrameView& f, Steps& s) {
  int32_t i = 0;
  for (; i + 2 < f.h; i += 2) {
    s.AvgUp(i + 1, i, i + 2, Ahead(f, 2, i + 4));
    s.Finished(i + 2);
  }
  if (i + 1 < f.h) s.CopyChroma(i + 1, i);
}

void ProgressiveWeightedSweep(const FrameView& f, Steps& s) {
  for (int32_t i = 2; i < f.h; i += 2) {
    s.Blend31(i - 1, i, Ahead(f, 2, i + 2));
    s.Finished(i + 1);
  }
}

// Groups of four rows b .. b+3; rows b+1 and b+2 are rebuilt from carrier
// rows of their own field, which are never written.
void Interlaced1Sweep(const FrameView& f, Steps& s) {
  for (int32_t b = 0; b + 1 < f.h; b += 4) {
    const ptrdiff_t ahead = Ahead(f, 4, b + 8);
    if (b > 0) s.FieldAvgUp(b + 1, ahead);
    else if (3 < f.h) s.CopyChroma(1, 3);
    if (b + 2 < f.h) s.FieldAvgUp(b + 2, ahead);
    s.Finished(b + 3);  // row b+3 is still a carrier for row b+5
  }
}

void Interlaced2Sweep(const FrameView& f, Steps& s) {
  for (int32_t b = 0; b + 2 < f.h; b += 4) {
    const ptrdiff_t ahead = Ahead(f, 4, b + 9);
    s.FieldAvgDown(b + 2, ahead);
    if (b + 3 < f.h) s.FieldAvgDown(b + 3, ahead);
    s.Finished(b + 4);
  }
}

void Interlaced3Sweep(const FrameView& f, Steps& s) {
  for (int32_t b = 0; b + 4 < f.h; b += 4) {
    const ptrdiff_t ahead = Ahead(f, 4, b + 9);
    s.Blend53(b + 2, b + 4, ahead);
    if (b + 5 < f.h) s.Blend53(b + 5, b + 3, ahead);
    s.Finished(b + 6);
  }
}

}  // namespace

void ReconstructChroma(const FrameView& f, VerticalMethod vertical, bool horizontal,
                       const RowKernels& k) {
  if (f.Empty()) return;
  Steps s(f, horizontal, k);
  switch (vertical) {
    case VerticalMethod::kNone: break;
    case VerticalMethod::kProgressiveAverage: ProgressiveAverageSweep(f, s); break;
    case VerticalMethod::kProgressiveWeighted: ProgressiveWeightedSweep(f, s); break;
    case VerticalMethod::kInterlaced1: Interlaced1Sweep(f, s); break;
    case VerticalMethod::kInterlaced2: Interlaced2Sweep(f, s); break;
    case VerticalMethod::kInterlaced3: Interlaced3Sweep(f, s); break;
  }
  s.Finished(f.h);
}

}  // namespace quorvel
