// The chroma arithmetic on vectors of 16-bit lanes, written once for every
// vector width.
//
// Every instruction set's file (row_sse2.cpp, row_avx2.cpp, row_avx512.cpp)
// follows one template: it defines its vector type and operations at the
// top, then includes this header and vector_rows.h, then writes its _<ISA>
// kernels, naming in a comment whatever it does otherwise. Each file is built
// with its own instruction set's flags, so nothing in it is visible outside
// it except the _<ISA> kernels: its operations, these headers (no include
// guard, no namespace of their own) and its helpers all sit inside the file's
// own unnamed namespace. No code built with these flags can be picked up by
// code built without them: an inline function the linker saw in two files
// would be merged into one copy, maybe the AVX-512 one, and run by the
// dispatcher or a lower level on a CPU without those instructions.
//
// The operations this header needs, for the file's vector type:
//   Vec; Xor, Or, And, AndNot(a, b) = ~a & b, AddW, SubW, AvgUW (pavgw),
//   SraW<n>, SrlW<n>, SplatW(int16_t).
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
