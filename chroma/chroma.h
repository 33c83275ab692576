// Chroma reconstruction kernels: each rewrites the Cb and Cr of a frame in
// place and never touches luma, columns from w on or rows from h on.
// These are the plain reference kernels, one per formula; an empty view is a
// no-op for all of them.
#pragma once

#include "plugin/frame_view.h"

namespace quorvel {

// Odd columns from the even columns beside them; the last column of an even
// width copies the column before it.
void HorizontalPass(const FrameView& f);

// Progressive: odd rows averaged from the even rows around them.
void ProgressiveAverage(const FrameView& f);
// Progressive: 3:1 blend across each pair boundary (rows 2k-1, 2k).
void ProgressiveWeighted(const FrameView& f);

// Interlaced, fields kept apart: chroma on rows 4k and 4k+3, AvgUp.
void InterlacedMethod1(const FrameView& f);
// Interlaced, fields kept apart: chroma on rows 4k and 4k+1, AvgDown.
void InterlacedMethod2(const FrameView& f);
// Interlaced, fields kept apart: 5:3 and 7:1 blends within each field.
void InterlacedMethod3(const FrameView& f);

}  // namespace quorvel
