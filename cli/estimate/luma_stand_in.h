// Scoring without the original: a 4:2:0 stream's luma stands in for its
// chroma. Luma has the full resolution and the same geometry, so subsampling
// it exactly as the stream's chroma was made, rebuilding it under a setting
// and measuring it against itself tells how well that setting rebuilds what
// 4:2:0 dropped.
//
// Chroma is softer than luma in nearly all material (cameras and encoders
// give it less bandwidth), and a setting's error depends on how much fine
// detail there is to rebuild, so the luma is softened first: one pass of
// [1 2 1] / 4 across and one down, each rounded, edges repeating the nearest
// sample. Unsoftened, the luma's finest detail, thin lines and lettering
// that the chroma does not have, decides between settings that differ only
// there.
//
// Down is across the frame's rows, or within each field (the next row of
// the same field, two rows away) where the two fields were taken at
// different moments: there the chroma differs between the fields as the
// luma does, and softening across them would take that away. Where a
// frame of interlaced video does not move, its fields show one picture
// whose chroma is as soft across the frame's rows as anywhere, and
// softening within each field would leave the luma's detail between the
// fields, which the chroma lacks.
#pragma once

#include <cstdint>
#include <vector>

#include "cli/scoring/subsample.h"
#include "cli/stream/y4m.h"

namespace quorvel::cli {

// How the luma is softened down.
struct Softening {
  enum class Down {
    kFrame,              // across the frame's rows
    kFields,             // within each field
    kFieldsWhereMoving,  // within each field where the frame moves against
                         // `previous`, across the frame's rows elsewhere
  } down = Down::kFrame;
  const Planes* previous = nullptr;  // the frame before, for kFieldsWhereMoving
  // Where the frame moves against it (MovingSamples), when already found.
  const std::vector<uint8_t>* moving = nullptr;
};

// `target`: the frame's softened luma in place of Cb and Cr, full size.
void MakeLumaTarget(const Planes& frame, const Softening& softening, Planes* target);

// `standIn420`: a 4:2:0 frame whose Cb and Cr are the target's subsampled at
// each chroma plane's siting (field by field when interlaced); its luma is
// the target's.
void SubsampleLumaTarget(const Planes& target, const ChromaSiting& siting, bool interlaced,
                         Planes* standIn420);

// Both of the above, softened down the way the chroma was made.
void MakeLumaStandIn(const Planes& frame, const ChromaSiting& siting, bool interlaced,
                     Planes* target, Planes* standIn420);

// The softening above, of one w x h plane, down the frame or within fields.
void SoftenPlane(const std::vector<uint16_t>& src, int32_t w, int32_t h, bool interlaced,
                 std::vector<uint16_t>* dst);

// The same with the way down chosen per sample: within its field where
// `byField` (w x h) is non-zero.
void SoftenPlane(const std::vector<uint16_t>& src, int32_t w, int32_t h,
                 const std::vector<uint8_t>& byField, std::vector<uint16_t>* dst);

// Where `current` moves against `previous` (luma, same size): a sample whose
// own value or that of the sample above or below it changes by more than
// the motion threshold. One flag per sample.
void MovingSamples(const Planes& current, const Planes& previous, std::vector<uint8_t>* moving);

}  // namespace quorvel::cli
