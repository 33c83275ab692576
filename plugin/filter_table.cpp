#include "plugin/plugin.h"

namespace quorvel {
namespace {

// Texts are NUL-terminated Shift_JIS (code page 932), spelled as bytes so the
// source charset does not matter. Everything here is writable static storage
// that the plug-in itself never writes.
char kName[] = "Quorvel";
char kVertical[] = "\x8F\x63";                    // 縦 (vertical)
char kHorizontal[] = "\x89\xA1\x95\xE2\x8A\xD4";  // 横補間 (horizontal interpolation)
char kProgressive[] =                             // プログレッシブ (progressive)
    "\x83\x76\x83\x8D\x83\x4F\x83\x8C\x83\x62\x83\x56\x83\x75";
char kInfo[] =  // Quorvelフィルタ version 0.02 by Denrak
    "Quorvel\x83\x74\x83\x42\x83\x8B\x83\x5E version 0.02 by Denrak";

char* kSliderLabels[] = {kVertical};
int32_t kSliderDefaults[] = {0};
int32_t kSliderMins[] = {0};
int32_t kSliderMaxs[] = {3};
char* kCheckLabels[] = {kHorizontal, kProgressive};
int32_t kCheckDefaults[] = {0, 0};

FilterTable gTable = {
    0x00040000,  // flags
    0,
    0,  // fields 1, 2
    kName,
    1,
    kSliderLabels,
    kSliderDefaults,
    kSliderMins,
    kSliderMaxs,
    2,
    kCheckLabels,
    kCheckDefaults,
    &ProcessFrame,
    {0, 0, 0, 0},  // fields 13 to 16
    nullptr,       // slider values: the host's
    nullptr,       // check values: the host's
    {0, 0},        // fields 19, 20
    kInfo,
    {},  // fields 22 to 34
};

}  // namespace
}  // namespace quorvel

QUORVEL_EXPORT quorvel::FilterTable* QUORVEL_CDECL GetFilterTable() { return &quorvel::gTable; }
