// The host boundary: the pixel, the frame record and the registration table,
// laid out exactly as the host reads them.
//
// 32-bit host: every field of FilterTable is 32 bits (140 bytes), FrameRecord
// is six 32-bit fields (24 bytes). With wider pointers the fields keep their
// order, the integer fields 0, 4 and 9 of FilterTable and w/h/pitch of
// FrameRecord stay 32-bit, every other field takes the pointer width, and the
// compiler's natural alignment fixes the rest. Every host in this project
// includes this header, so they all agree on that layout.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && defined(__i386__)
#define QUORVEL_CDECL __cdecl
#else
#define QUORVEL_CDECL
#endif

namespace quorvel {

struct YccPixel {
  int16_t y;   // luma: never read or written by the plug-in
  int16_t cb;  // first chroma component
  int16_t cr;  // second chroma component
};
static_assert(sizeof(YccPixel) == 6, "YccPixel is three packed 16-bit values");
static_assert(offsetof(YccPixel, y) == 0 && offsetof(YccPixel, cb) == 2 &&
              offsetof(YccPixel, cr) == 4);

// Owned by the host, read and never written by the plug-in.
struct FrameRecord {
  int32_t host0;     // host field, not read
  YccPixel* pixels;  // first pixel of the frame; chroma is rewritten in place
  int32_t host8;     // host field, not read
  int32_t w;         // picture width in pixels
  int32_t h;         // picture height in rows
  int32_t pitch;     // pixels (not bytes) from one row to the next, >= w
  // The host's record may continue; the plug-in reads nothing beyond pitch.
};

struct FilterTable;
using ProcessFrameFn = int32_t(QUORVEL_CDECL*)(FilterTable* filter, FrameRecord* frame);

// The registration table. The plug-in's own instance is static and never
// written; the host passes a record of the same layout to ProcessFrame with
// sliderValues and checkValues pointing at the current control values.
struct FilterTable {
  int32_t flags;                // 0x00040000
  intptr_t field1;              // 0
  intptr_t field2;              // 0
  char* name;                   // display name
  int32_t sliderCount;          // 1
  char** sliderLabels;          // one label per slider
  int32_t* sliderDefaults;      // one value per slider
  int32_t* sliderMins;          // one value per slider
  int32_t* sliderMaxs;          // one value per slider
  int32_t checkCount;           // 2
  char** checkLabels;           // one label per check box
  int32_t* checkDefaults;       // one value per check box
  ProcessFrameFn processFrame;  // called once per frame
  intptr_t fields13to16[4];     // 0
  int32_t* sliderValues;        // host-filled: current slider values
  int32_t* checkValues;         // host-filled: current check-box values
  intptr_t fields19to20[2];     // 0
  char* info;                   // information text
  intptr_t fields22to34[13];    // 0
};

#define QUORVEL_FIELD(f, n32, n64) \
  static_assert(offsetof(FilterTable, f) == (sizeof(void*) == 4 ? (n32) : (n64)), #f)
QUORVEL_FIELD(flags, 0, 0);
QUORVEL_FIELD(field1, 4, 8);
QUORVEL_FIELD(field2, 8, 16);
QUORVEL_FIELD(name, 12, 24);
QUORVEL_FIELD(sliderCount, 16, 32);
QUORVEL_FIELD(sliderLabels, 20, 40);
QUORVEL_FIELD(sliderDefaults, 24, 48);
QUORVEL_FIELD(sliderMins, 28, 56);
QUORVEL_FIELD(sliderMaxs, 32, 64);
QUORVEL_FIELD(checkCount, 36, 72);
QUORVEL_FIELD(checkLabels, 40, 80);
QUORVEL_FIELD(checkDefaults, 44, 88);
QUORVEL_FIELD(processFrame, 48, 96);
QUORVEL_FIELD(fields13to16, 52, 104);
QUORVEL_FIELD(sliderValues, 68, 136);
QUORVEL_FIELD(checkValues, 72, 144);
QUORVEL_FIELD(fields19to20, 76, 152);
QUORVEL_FIELD(info, 84, 168);
QUORVEL_FIELD(fields22to34, 88, 176);
#undef QUORVEL_FIELD
static_assert(sizeof(FilterTable) == (sizeof(void*) == 4 ? 140 : 280), "FilterTable size");

#define QUORVEL_FIELD(f, n32, n64) \
  static_assert(offsetof(FrameRecord, f) == (sizeof(void*) == 4 ? (n32) : (n64)), #f)
QUORVEL_FIELD(host0, 0, 0);
QUORVEL_FIELD(pixels, 4, 8);
QUORVEL_FIELD(host8, 8, 16);
QUORVEL_FIELD(w, 12, 20);
QUORVEL_FIELD(h, 16, 24);
QUORVEL_FIELD(pitch, 20, 28);
#undef QUORVEL_FIELD
static_assert(sizeof(FrameRecord) == (sizeof(void*) == 4 ? 24 : 32), "FrameRecord size");

static_assert(sizeof(void*) == 4 || sizeof(void*) == 8, "32- or 64-bit pointers only");

}  // namespace quorvel
