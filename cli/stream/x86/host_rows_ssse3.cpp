// SSSE3 rows: pshufb moves samples between planes and the 6-byte pixels;
// whatever is left at the end of a row goes through the C row.
#include <tmmintrin.h>

#include "cli/stream/host_rows.h"

namespace quorvel::cli {

namespace {

struct Mask {
  int8_t b[16];
};

__m128i Load(const Mask& m) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.b)); }

// Gather, 8-bit: byte j of plane c comes from byte 3j + c of the 48 packed
// bytes of 16 pixels; this is the part found in 16-byte vector k.
constexpr Mask Gather8Mask(int c, int k) {
  Mask m{};
  for (int j = 0; j < 16; ++j) {
    const int b = 3 * j + c;
    m.b[j] = static_cast<int8_t>(b / 16 == k ? b % 16 : -128);
  }
  return m;
}

// Gather, 16-bit: word j of plane c comes from word 3j + c of 8 pixels.
constexpr Mask Gather16Mask(int c, int k) {
  Mask m{};
  for (int j = 0; j < 8; ++j) {
    const int s = 3 * j + c;
    const bool here = s / 8 == k;
    m.b[2 * j] = static_cast<int8_t>(here ? 2 * (s % 8) : -128);
    m.b[2 * j + 1] = static_cast<int8_t>(here ? 2 * (s % 8) + 1 : -128);
  }
  return m;
}

// Spread, 8-bit: byte j of packed vector k is component b % 3 of pixel b / 3
// (b = 16k + j), taken from Y (lanes 0..15) or from UV (Cb in lanes 0..7,
// Cr in lanes 8..15, one sample per two pixels).
constexpr Mask Spread8Mask(bool fromY, int k) {
  Mask m{};
  for (int j = 0; j < 16; ++j) {
    const int b = 16 * k + j, i = b / 3, c = b % 3;
    int src = -128;
    if (fromY && c == 0) src = i;
    if (!fromY && c == 1) src = i / 2;
    if (!fromY && c == 2) src = 8 + i / 2;
    m.b[j] = static_cast<int8_t>(src);
  }
  return m;
}

// Spread, 16-bit: word j of vector k is component b % 3 of pixel b / 3
// (b = 8k + j), from Y (words 0..7) or UV (Cb in words 0..3, Cr in 4..7).
constexpr Mask Spread16Mask(bool fromY, int k) {
  Mask m{};
  for (int j = 0; j < 8; ++j) {
    const int b = 8 * k + j, i = b / 3, c = b % 3;
    int src = -1;
    if (fromY && c == 0) src = i;
    if (!fromY && c == 1) src = i / 2;
    if (!fromY && c == 2) src = 4 + i / 2;
    m.b[2 * j] = static_cast<int8_t>(src < 0 ? -128 : 2 * src);
    m.b[2 * j + 1] = static_cast<int8_t>(src < 0 ? -128 : 2 * src + 1);
  }
  return m;
}

template <Mask (*Make)(int, int)>
struct Masks3x3 {
  static constexpr Mask m[3][3] = {{Make(0, 0), Make(0, 1), Make(0, 2)},
                                   {Make(1, 0), Make(1, 1), Make(1, 2)},
                                   {Make(2, 0), Make(2, 1), Make(2, 2)}};
};

template <Mask (*Make)(bool, int)>
struct SpreadMasks {
  static constexpr Mask y[3] = {Make(true, 0), Make(true, 1), Make(true, 2)};
  static constexpr Mask uv[3] = {Make(false, 0), Make(false, 1), Make(false, 2)};
};

__m128i Pick3(__m128i a, __m128i b, __m128i c, const Mask* m) {
  return _mm_or_si128(
      _mm_or_si128(_mm_shuffle_epi8(a, Load(m[0])), _mm_shuffle_epi8(b, Load(m[1]))),
      _mm_shuffle_epi8(c, Load(m[2])));
}

__m128i LoadU(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
void StoreU(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

}  // namespace

void GatherRow8_SSSE3(const YccPixel* src, int32_t w, uint8_t* y, uint8_t* cb, uint8_t* cr) {
  using M = Masks3x3<Gather8Mask>;
  // (v + 128 * 128 + 64) >> 7 is the sample rounded halves up; the add
  // saturates only where the sample is above 255 anyway (32767 >> 7 = 255),
  // and packus clamps what is below 0.
  const __m128i offset = _mm_set1_epi16(128 * 128 + 64);
  auto toSample = [&](const char* p) {
    return _mm_srai_epi16(_mm_adds_epi16(LoadU(p), offset), 7);
  };
  int32_t x = 0;
  for (; x + 16 <= w; x += 16) {
    const char* p = reinterpret_cast<const char*>(src + x);
    const __m128i p0 = _mm_packus_epi16(toSample(p), toSample(p + 16));
    const __m128i p1 = _mm_packus_epi16(toSample(p + 32), toSample(p + 48));
    const __m128i p2 = _mm_packus_epi16(toSample(p + 64), toSample(p + 80));
    StoreU(y + x, Pick3(p0, p1, p2, M::m[0]));
    StoreU(cb + x, Pick3(p0, p1, p2, M::m[1]));
    StoreU(cr + x, Pick3(p0, p1, p2, M::m[2]));
  }
  GatherRow8_C(src + x, w - x, y + x, cb + x, cr + x);
}

void GatherRow16_SSSE3(const YccPixel* src, int32_t w, int bits, uint16_t* y, uint16_t* cb,
                       uint16_t* cr) {
  using M = Masks3x3<Gather16Mask>;
  const bool full = bits == 16;
  const int f = HostFractionBits(bits);
  // Below 16 bits, (v + 2^14 + half) >> f is the sample rounded halves up
  // (2^(bits-1) << f = 2^14); the add saturates only where the sample is above
  // 2^bits - 1 anyway (32767 >> f = 2^bits - 1), and max clamps below 0.
  const __m128i offset =
      _mm_set1_epi16(static_cast<int16_t>(full ? 0x8000 : (1 << 14) + ((1 << f) >> 1)));
  const __m128i shift = _mm_cvtsi32_si128(f);
  const __m128i zero = _mm_setzero_si128();
  auto toSample = [&](__m128i v) {
    // 16 bits: value + 32768 covers the whole range, a flip of the top bit.
    if (full) return _mm_xor_si128(v, offset);
    return _mm_max_epi16(_mm_sra_epi16(_mm_adds_epi16(v, offset), shift), zero);
  };
  int32_t x = 0;
  for (; x + 8 <= w; x += 8) {
    const char* p = reinterpret_cast<const char*>(src + x);
    const __m128i v0 = toSample(LoadU(p)), v1 = toSample(LoadU(p + 16)),
                  v2 = toSample(LoadU(p + 32));
    StoreU(y + x, Pick3(v0, v1, v2, M::m[0]));
    StoreU(cb + x, Pick3(v0, v1, v2, M::m[1]));
    StoreU(cr + x, Pick3(v0, v1, v2, M::m[2]));
  }
  GatherRow16_C(src + x, w - x, bits, y + x, cb + x, cr + x);
}

void SpreadRow8_SSSE3(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int32_t w,
                      YccPixel* dst) {
  using M = SpreadMasks<Spread8Mask>;
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i zero = _mm_setzero_si128();
  int32_t x = 0;
  for (; x + 16 <= w; x += 16) {
    const __m128i vy = LoadU(y + x);
    const __m128i uv =
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + x / 2)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + x / 2)));
    char* out = reinterpret_cast<char*>(dst + x);
    for (int k = 0; k < 3; ++k) {
      // s - 128 as a signed byte is s with its top bit flipped; as the high
      // byte of a word it is (s - 128) * 256, halved by the arithmetic shift.
      const __m128i packed = _mm_xor_si128(
          _mm_or_si128(_mm_shuffle_epi8(vy, Load(M::y[k])), _mm_shuffle_epi8(uv, Load(M::uv[k]))),
          flip);
      StoreU(out + 32 * k, _mm_srai_epi16(_mm_unpacklo_epi8(zero, packed), 1));
      StoreU(out + 32 * k + 16, _mm_srai_epi16(_mm_unpackhi_epi8(zero, packed), 1));
    }
  }
  SpreadRow8_C(y + x, cb + x / 2, cr + x / 2, w - x, dst + x);
}

void SpreadRow16_SSSE3(const uint16_t* y, const uint16_t* cb, const uint16_t* cr, int32_t w,
                       int bits, YccPixel* dst) {
  using M = SpreadMasks<Spread16Mask>;
  // (s - 2^(bits-1)) << f, wrapping: exact for every s below 2^bits.
  const __m128i bias = _mm_set1_epi16(static_cast<int16_t>(1 << (bits - 1)));
  const __m128i shift = _mm_cvtsi32_si128(HostFractionBits(bits));
  int32_t x = 0;
  for (; x + 8 <= w; x += 8) {
    const __m128i vy = _mm_sll_epi16(_mm_sub_epi16(LoadU(y + x), bias), shift);
    const __m128i uv = _mm_sll_epi16(
        _mm_sub_epi16(
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + x / 2)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + x / 2))),
            bias),
        shift);
    char* out = reinterpret_cast<char*>(dst + x);
    for (int k = 0; k < 3; ++k) {
      StoreU(out + 16 * k, _mm_or_si128(_mm_shuffle_epi8(vy, Load(M::y[k])),
                                        _mm_shuffle_epi8(uv, Load(M::uv[k]))));
    }
  }
  SpreadRow16_C(y + x, cb + x / 2, cr + x / 2, w - x, bits, dst + x);
}

}  // namespace quorvel::cli
