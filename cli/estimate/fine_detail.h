// How soft a stream's chroma is against the luma stand-in made for it. The
// stand-in is the luma softened to the softness of typical chroma, but
// chroma varies: some pictures' chroma was rebuilt once from a smaller
// 4:2:0 (a photograph stored as JPEG and scaled), and has next to nothing
// in the finest octave its 4:2:0 can carry. On such chroma, interpolating
// down the frame does truly better than the stand-in shows.
//
// The measure is horizontal, so that it reads alike however the chroma was
// made (whole frames or field by field) and however the fields differ: the
// energy of the difference between neighbouring samples of a line (the
// finest octave and below) against that of neighbouring pairs' means (the
// octave below). A plane's share of fine detail is the first over the
// second; the chroma's share over the stand-in's tells how the two differ in
// softness, whatever their amounts of detail.
#pragma once

#include <cstdint>
#include <vector>

namespace quorvel::cli {

struct FineDetail {
  double fine = 0, coarse = 0;  // sums of squared differences, as above

  // Adds one w x h plane's differences.
  void Add(const std::vector<uint16_t>& plane, int32_t w, int32_t h);
  void Add(const FineDetail& other) {
    fine += other.fine;
    coarse += other.coarse;
  }
  // The share of fine detail (fine over coarse); 0 where neighbouring pairs'
  // means are all alike (a flat plane).
  double Share() const { return coarse > 0 ? fine / coarse : 0; }
};

// The stream's chroma's share of fine detail over the stand-in's: below one,
// the chroma is the softer. 1 where either share is 0.
double ChromaFineDetail(const FineDetail& chroma, const FineDetail& standIn);

}  // namespace quorvel::cli
