#include "chroma/fused.h"

namespace quorvel {
namespace {

// Runs the horizontal pass on the rows the vertical step has finished with,
// top to bottom, each row once.
class HorizontalBehind {
 public:
  HorizontalBehind(const FrameView& f, bool on, HorizontalRowFn* row)
      : f_(f), row_(on ? row : nullptr) {}

  // Rows 0 .. rows-1 are final.
  void Finished(int32_t rows) {
    if (row_ == nullptr) return;
    const int32_t end = rows < f_.h ? rows : f_.h;
    for (; next_ < end; ++next_) row_(f_.Row(next_), f_.w);
  }

 private:
  const FrameView& f_;
  HorizontalRowFn* row_;
  int32_t next_ = 0;
};

// The prefetch distance for a row kernel call: `rows` rows down, if the
// lowest row that reaches, `lowest`, is in the picture; otherwise none.
ptrdiff_t Ahead(const FrameView& f, int32_t rows, int32_t lowest) {
  return lowest < f.h ? ptrdiff_t(rows) * f.pitch : 0;
}

// The vertical row kernels of one sweep: the even-column versions when the
// horizontal pass follows, since it rewrites the odd columns anyway.
struct Vertical {
  AvgRowFn* avgUp;
  AvgRowFn* avgDown;
  Blend31RowsFn* blend31;
  Blend53RowsFn* blend53;
};

// Each sweep applies its kernel's rule in one order that reads no row after
// writing it (the row rules and edges are those of the reference kernels)
// and reports how far down the rows are final.

void ProgressiveAverageSweep(const FrameView& f, const Vertical& k, HorizontalBehind& h) {
  int32_t i = 0;
  for (; i + 2 < f.h; i += 2) {
    k.avgUp(f.Row(i + 1), f.Row(i), f.Row(i + 2), f.w, Ahead(f, 2, i + 4));
    h.Finished(i + 2);
  }
  if (i + 1 < f.h) CopyChromaRow(f.Row(i + 1), f.Row(i), f.w);
}

void ProgressiveWeightedSweep(const FrameView& f, const Vertical& k, HorizontalBehind& h) {
  for (int32_t i = 2; i < f.h; i += 2) {
    k.blend31(f.Row(i - 1), f.Row(i), f.w, Ahead(f, 2, i + 2));
    h.Finished(i + 1);
  }
}

// Groups of four rows b .. b+3; rows b+1 and b+2 are rebuilt from carrier
// rows of their own field, which are never written.
void Interlaced1Sweep(const FrameView& f, const Vertical& k, HorizontalBehind& h) {
  for (int32_t b = 0; b + 1 < f.h; b += 4) {
    const ptrdiff_t ahead = Ahead(f, 4, b + 8);
    if (b == 0) {
      if (3 < f.h) CopyChromaRow(f.Row(1), f.Row(3), f.w);
    } else if (b + 3 < f.h) {
      k.avgUp(f.Row(b + 1), f.Row(b - 1), f.Row(b + 3), f.w, ahead);
    } else {
      CopyChromaRow(f.Row(b + 1), f.Row(b - 1), f.w);
    }
    if (b + 2 < f.h) {
      if (b + 4 < f.h) k.avgUp(f.Row(b + 2), f.Row(b), f.Row(b + 4), f.w, ahead);
      else CopyChromaRow(f.Row(b + 2), f.Row(b), f.w);
    }
    h.Finished(b + 3);  // row b+3 is still a carrier for row b+5
  }
}

void Interlaced2Sweep(const FrameView& f, const Vertical& k, HorizontalBehind& h) {
  for (int32_t b = 0; b + 2 < f.h; b += 4) {
    const ptrdiff_t ahead = Ahead(f, 4, b + 9);
    if (b + 4 < f.h) k.avgDown(f.Row(b + 2), f.Row(b), f.Row(b + 4), f.w, ahead);
    else CopyChromaRow(f.Row(b + 2), f.Row(b), f.w);
    if (b + 3 < f.h) {
      if (b + 5 < f.h) k.avgDown(f.Row(b + 3), f.Row(b + 1), f.Row(b + 5), f.w, ahead);
      else CopyChromaRow(f.Row(b + 3), f.Row(b + 1), f.w);
    }
    h.Finished(b + 4);
  }
}

void Interlaced3Sweep(const FrameView& f, const Vertical& k, HorizontalBehind& h) {
  for (int32_t b = 0; b + 4 < f.h; b += 4) {
    const ptrdiff_t ahead = Ahead(f, 4, b + 9);
    k.blend53(f.Row(b + 2), f.Row(b + 4), f.w, ahead);
    if (b + 5 < f.h) k.blend53(f.Row(b + 5), f.Row(b + 3), f.w, ahead);
    h.Finished(b + 6);
  }
}

}  // namespace

void ReconstructChroma(const FrameView& f, VerticalMethod vertical, bool horizontal,
                       const RowKernels& k) {
  if (f.Empty()) return;
  HorizontalBehind h(f, horizontal, k.horizontal);
  const Vertical v = horizontal ? Vertical{k.avgUpEven, k.avgDownEven, k.blend31Even, k.blend53Even}
                                : Vertical{k.avgUp, k.avgDown, k.blend31, k.blend53};
  switch (vertical) {
    case VerticalMethod::kNone: break;
    case VerticalMethod::kProgressiveAverage: ProgressiveAverageSweep(f, v, h); break;
    case VerticalMethod::kProgressiveWeighted: ProgressiveWeightedSweep(f, v, h); break;
    case VerticalMethod::kInterlaced1: Interlaced1Sweep(f, v, h); break;
    case VerticalMethod::kInterlaced2: Interlaced2Sweep(f, v, h); break;
    case VerticalMethod::kInterlaced3: Interlaced3Sweep(f, v, h); break;
  }
  h.Finished(f.h);
}

}  // namespace quorvel
