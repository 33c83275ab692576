// The vertical row loops over whole pixels, written once for every vector
// width whose blocks are three vectors of whole pixels (kVecBytes / 2 pixels,
// luma included); every store puts the loaded luma back unchanged. Included,
// like vector_math.h and after it, inside an instruction set's own unnamed
// namespace, which defines besides vector_math.h's operations
//   kVecBytes; Load(const void*), Store(void*, Vec) (unaligned);
//   Select(mask, taken, kept): taken where the mask's lanes are all ones.
// The loops return the first column they left; the caller finishes the row.

constexpr int kVecWords = kVecBytes / 2;
constexpr int32_t kPixels = kVecBytes / 2;  // per block of three vectors

// Lane masks of one block, -1 where a lane takes the new value.
struct BlockMasks {
  int16_t lane[3 * kVecWords];
};
template <typename Take>
constexpr BlockMasks MakeMasks(Take take) {
  BlockMasks m{};
  for (int g = 0; g < 3 * kVecWords; ++g) m.lane[g] = take(g) ? -1 : 0;
  return m;
}
// Cb and Cr of every pixel.
constexpr BlockMasks kChroma = MakeMasks([](int g) { return g % 3 != 0; });

inline Vec Mask(const BlockMasks& m, int k) { return Load(m.lane + kVecWords * k); }

// Every cache line of one block of each of two rows, the next call's.
inline void Prefetch(const YccPixel* a, const YccPixel* b) {
  for (int line = 0; line < 3 * kVecBytes; line += 64) {
    _mm_prefetch(reinterpret_cast<const char*>(a) + line, _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(b) + line, _MM_HINT_T0);
  }
}

template <Vec (*kAvg)(Vec, Vec)>
inline int32_t AvgRows(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t w,
                       ptrdiff_t ahead) {
  int32_t x = 0;
  for (; x + kPixels <= w; x += kPixels) {
    if (ahead != 0) Prefetch(dst + x + ahead, b + x + ahead);
    for (int k = 0; k < 3; ++k) {
      const int o = kVecBytes * k;
      const Vec va = Load(reinterpret_cast<const char*>(a + x) + o);
      const Vec vb = Load(reinterpret_cast<const char*>(b + x) + o);
      char* d = reinterpret_cast<char*>(dst + x) + o;
      Store(d, Select(Mask(kChroma, k), kAvg(va, vb), Load(d)));
    }
  }
  return x;
}

template <void (*kBlend)(Vec&, Vec&)>
inline int32_t BlendRows(YccPixel* a, YccPixel* b, int32_t w, ptrdiff_t ahead) {
  int32_t x = 0;
  for (; x + kPixels <= w; x += kPixels) {
    if (ahead != 0) Prefetch(a + x + ahead, b + x + ahead);
    for (int k = 0; k < 3; ++k) {
      char* pa = reinterpret_cast<char*>(a + x) + kVecBytes * k;
      char* pb = reinterpret_cast<char*>(b + x) + kVecBytes * k;
      const Vec va = Load(pa), vb = Load(pb);
      Vec na = va, nb = vb;
      kBlend(na, nb);
      const Vec m = Mask(kChroma, k);
      Store(pa, Select(m, na, va));
      Store(pb, Select(m, nb, vb));
    }
  }
  return x;
}
