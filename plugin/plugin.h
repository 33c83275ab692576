// The plug-in's side of the boundary: the one export and the callback whose
// address the table carries.
#pragma once

#include "plugin/records.h"

#if defined(_WIN32)
#define QUORVEL_EXPORT extern "C" __declspec(dllexport)
#else
#define QUORVEL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Returns the one static FilterTable; same address on every call, no side
// effects. The library's only exported symbol.
QUORVEL_EXPORT quorvel::FilterTable* QUORVEL_CDECL GetFilterTable();

namespace quorvel {

// Reads slider value 0 and check values 0 and 1 through fields 17 and 18 of
// `filter`, runs at most one vertical kernel and then, if check value 0 is
// exactly 1, the horizontal pass over `frame` in place. Always returns 1.
int32_t QUORVEL_CDECL ProcessFrame(FilterTable* filter, FrameRecord* frame);

}  // namespace quorvel
