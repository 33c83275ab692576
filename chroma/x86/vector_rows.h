// The vertical row loops over whole blocks, written once for every vector
// width whose blocks are three vectors of whole pixels (kVecBytes / 2 pixels,
// luma included). Included after vector_math.h, in the same place (see the
// template and the visibility rule there); the file defines besides
// vector_math.h's operations
//   kVecBytes; Load(const void*) (unaligned);
//   StoreSelect(p, mask, taken, kept): the lanes at p whose mask lanes are
//     all ones take `taken`, the others keep their value, `kept` being what
//     was loaded from p (a level without masked stores stores the blend,
//     putting the loaded luma back unchanged; one with them writes no luma);
//   kWrittenLines: the cache lines of a block prefetched in a row the kernel
//     only writes (a row it reads gets all of them; measured per level).
// The loops return the first column they left; the caller finishes the row.

constexpr int kVecWords = kVecBytes / 2;
constexpr int32_t kPixels = kVecBytes / 2;              // per block of three vectors
constexpr int kBlockLines = (3 * kVecBytes + 63) / 64;  // cache lines a block spans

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

// The cache lines of one block of each of two rows, the next call's: the
// first `aLines` of row a, all of row b. Unrolled: GCC 12 deletes a loop of
// prefetches it does not unroll (seen in the object code).
inline void Prefetch(const YccPixel* a, int aLines, const YccPixel* b) {
  _Pragma("GCC unroll 3") for (int line = 0; line < 64 * kBlockLines; line += 64) {
    if (line < 64 * aLines) _mm_prefetch(reinterpret_cast<const char*>(a) + line, _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(b) + line, _MM_HINT_T0);
  }
}

// A block's three vectors. The loops load both rows' blocks before storing
// any of them: storing each vector before loading the next cost AVX-512 6 to
// 9% on rows in cache (measured).
inline char* VectorOf(const YccPixel* block, int k) {
  return reinterpret_cast<char*>(const_cast<YccPixel*>(block)) + kVecBytes * k;
}
inline void LoadBlock(const YccPixel* block, Vec v[3]) {
  _Pragma("GCC unroll 3") for (int k = 0; k < 3; ++k) v[k] = Load(VectorOf(block, k));
}

template <Vec (*kAvg)(Vec, Vec)>
inline int32_t AvgRows(YccPixel* dst, const YccPixel* a, const YccPixel* b, int32_t w,
                       ptrdiff_t ahead) {
  int32_t x = 0;
  for (; x + kPixels <= w; x += kPixels) {
    if (ahead != 0) Prefetch(dst + x + ahead, kWrittenLines, b + x + ahead);
    Vec va[3], vb[3];
    LoadBlock(a + x, va);
    LoadBlock(b + x, vb);
    _Pragma("GCC unroll 3") for (int k = 0; k < 3; ++k) {
      char* d = VectorOf(dst + x, k);
      StoreSelect(d, Mask(kChroma, k), kAvg(va[k], vb[k]), Load(d));
    }
  }
  return x;
}

template <void (*kBlend)(Vec&, Vec&)>
inline int32_t BlendRows(YccPixel* a, YccPixel* b, int32_t w, ptrdiff_t ahead) {
  int32_t x = 0;
  for (; x + kPixels <= w; x += kPixels) {
    if (ahead != 0) Prefetch(a + x + ahead, kBlockLines, b + x + ahead);
    Vec va[3], vb[3];
    LoadBlock(a + x, va);
    LoadBlock(b + x, vb);
    _Pragma("GCC unroll 3") for (int k = 0; k < 3; ++k) {
      Vec na = va[k], nb = vb[k];
      kBlend(na, nb);
      const Vec m = Mask(kChroma, k);
      StoreSelect(VectorOf(a + x, k), m, na, va[k]);
      StoreSelect(VectorOf(b + x, k), m, nb, vb[k]);
    }
  }
  return x;
}
