// 4:4:4 to 4:2:0, the way cameras and encoders make the material the filter is
// for, at a chosen chroma siting.
//
// A siting says where each 4:2:0 sample sits within the 2x2 block (or, field
// by field, the pair of field lines) it stands for, in quarters of a sample:
// horizontally from column 2j, vertically from row 2k (progressive) or from
// field line 2k of its field (interlaced; field line l of field f is frame
// row 2l + f).
//
// The low-pass filter is a triangle two source samples wide on each side,
// centred on the site: the sample at distance d (in quarters) weighs
// max(0, 8 - |d|) / 16, which puts four taps on samples 2k-1 .. 2k+2:
//   site 0 (co-sited):       4 8 4 0      site 2 (midway):          2 6 6 2
//   site 1 (a quarter):      3 7 5 1      site 3 (three quarters):  1 5 7 3
//   site 4 (the next line):  0 4 8 4
// Both directions are applied as one 2-D weighted sum, rounded once:
// (sum + 128) / 256. Samples beyond the picture (or beyond the field) take
// the value of the nearest one inside it.
//
// The 4:2:0 chroma planes are (w+1)/2 x (h+1)/2. Interlaced, chroma line j of
// the plane belongs to field j % 2 and is that field's chroma line j / 2, the
// order a YUV4MPEG2 stream keeps them in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/stream/y4m.h"

namespace quorvel::cli {

// Where one plane's samples sit, in quarters of a sample (0 .. 4).
struct PlaneSiting {
  int32_t column = 0;             // right of column 2j
  int32_t row = 2;                // progressive: below row 2k
  int32_t fieldLine[2] = {1, 3};  // interlaced: below field line 2k, even and odd field
};

// The low-pass filter the 4:2:0 was made with.
enum class Lowpass {
  kTriangle,  // the triangle above (what compare's own 4:2:0 is made with)
  kBicubic,   // ffmpeg's scaler by default: bicubic (B = 0, C = 0.6) stretched
              // to twice its width, eight taps, in floating point, rounded once
};

struct ChromaSiting {
  PlaneSiting cb, cr;
  Lowpass lowpass = Lowpass::kTriangle;
};

// MPEG-2 (and most 4:2:0 video): on the even columns; vertically midway
// between the rows of each pair, which field by field is a quarter of a
// field line below the first line of each pair in the even field and three
// quarters in the odd one.
ChromaSiting Mpeg2Siting();

// The siting a YUV4MPEG2 colour tag names: "420jpeg", and a bare "420",
// which YUV4MPEG2 (and ffmpeg reading it) takes to mean the same, centred
// between the columns too (vertically as MPEG-2: midway between the frame's
// rows, field by field at a quarter and three quarters, as ffmpeg's
// interlaced scaling makes it); "420paldv" as PAL DV, on the even columns
// with Cr on the first line of each pair and Cb on the second; anything else
// (420mpeg2, none, the deeper 420pNN) MPEG-2. C420jpeg is what ffmpeg writes
// for the 4:2:0 it makes, so its filter is taken to be ffmpeg's bicubic; the
// others, the triangle.
ChromaSiting SitingForColorTag(const std::string& colorTag);

// One w x h plane of `bitDepth` bits to (w+1)/2 x (h+1)/2 at `siting`.
void SubsamplePlane(const std::vector<uint16_t>& src, int32_t w, int32_t h,
                    const PlaneSiting& siting, bool interlaced, std::vector<uint16_t>* dst);
void SubsamplePlane(const std::vector<uint16_t>& src, int32_t w, int32_t h, int bitDepth,
                    const PlaneSiting& siting, Lowpass lowpass, bool interlaced,
                    std::vector<uint16_t>* dst);

// Sets out's sizes and depth for a w x h frame: 4:2:0 ((w+1)/2 x (h+1)/2
// chroma) or 4:4:4. The planes are left to the caller.
void SetFrameShape(int32_t w, int32_t h, int bitDepth, bool chroma420, Planes* out);

// Both chroma planes at MPEG-2 siting; luma is copied. in444 holds w x h
// samples in every plane.
void SubsampleTo420(const Planes& in444, bool interlaced, Planes* out420);

}  // namespace quorvel::cli
