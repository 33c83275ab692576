// The chroma arithmetic on vectors of 16-bit lanes, written once for every
// vector width. No include guard and no namespace: each instruction set's
// file includes it inside its own unnamed namespace, after defining for its
// vector type
//   Vec; Xor, Or, And, AndNot(a, b) = ~a & b, AddW, SubW, AvgUW (pavgw),
//   SraW<n>, SrlW<n>, SplatW(int16_t);
// so every function here is compiled with that file's instruction set and is
// private to it: no vector instruction of one level can end up in code that
// another level, or the dispatcher, runs.
//
// Each function gives, lane by lane, exactly what chroma_math.h's formula
// gives for any 16-bit inputs.

// AvgUp in 16 bits: floor((a + b + 1) / 2) is (a | b) - ((a ^ b) >> 1);
// a negative result of an odd a + b + 1 then moves one up, toward zero.
inline Vec AvgUp(Vec a, Vec b) {
  const Vec d = Xor(a, b);
  const Vec r = SubW(Or(a, b), SraW<1>(d));
  return AddW(r, AndNot(d, SrlW<15>(r)));
}

// AvgDown in 16 bits: floor((a + b) / 2) is (a & b) + ((a ^ b) >> 1); a
// negative result of an odd a + b moves one up.
inline Vec AvgDown(Vec a, Vec b) {
  const Vec d = Xor(a, b);
  const Vec r = AddW(And(a, b), SraW<1>(d));
  return AddW(r, And(d, SrlW<15>(r)));
}

// The weighted blends are chains of floor averages, exact in 16 bits:
//   (3a + b + 2) >> 2 = FU(a, FD(a, b))
//   (5x + 3y + 4) >> 3 = FU(x, FD(y, FD(x, y))),  (x + 7y + 4) >> 3 = FU(y, FD(y, FD(x, y)))
// with FU(a, b) = (a + b + 1) >> 1 and FD(a, b) = (a + b) >> 1. Offset by
// 0x8000 the values are unsigned and FU is pavgw; FD(a, b) = ~FU(~a, ~b).
struct Biased {
  Vec value;    // v ^ 0x8000
  Vec inverse;  // ~(v ^ 0x8000) = v ^ 0x7fff
  explicit Biased(Vec v) : value(Xor(v, SplatW(-0x8000))), inverse(Xor(v, SplatW(0x7fff))) {}
};
inline Vec Unbias(Vec v) { return Xor(v, SplatW(-0x8000)); }
inline Vec Not(Vec v) { return Xor(v, SplatW(-1)); }

// Both rows as they stood: a = (3a + b + 2) >> 2, b = (a + 3b + 2) >> 2.
inline void Blend31(Vec& a, Vec& b) {
  const Biased ba(a), bb(b);
  const Vec m = Not(AvgUW(ba.inverse, bb.inverse));  // FD(a, b), biased
  a = Unbias(AvgUW(ba.value, m));
  b = Unbias(AvgUW(bb.value, m));
}

// Both rows as they stood: x = (5x + 3y + 4) >> 3, y = (7y + x + 4) >> 3.
inline void Blend53(Vec& x, Vec& y) {
  const Biased bx(x), by(y);
  const Vec notM = AvgUW(bx.inverse, by.inverse);  // ~FD(x, y), biased
  const Vec n = Not(AvgUW(by.inverse, notM));      // FD(y, FD(x, y)), biased
  x = Unbias(AvgUW(bx.value, n));
  y = Unbias(AvgUW(by.value, n));
}
