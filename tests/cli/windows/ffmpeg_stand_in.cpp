// Stands in for ffprobe.exe and ffmpeg.exe (copied under those names) in the
// tests of how quorvel.exe starts them: writes the words it was given, as
// Windows' C runtime splits its command line, one per line in UTF-8 to the
// file QUORVEL_STAND_IN_LOG names; then answers as the program it is named
// for would: ffprobe with one 16x8 4:2:0 video stream (asked to count its
// packets, the two frames it holds), ffmpeg with two frames of it as
// YUV4MPEG2; ffmpeg reading YUV4MPEG2 on its standard input (an
// encoder) reads it to its end and writes "encoded N bytes" to the file: URL
// that is its last word.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "cli/common/utf16.h"

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr) return 2;
  if (const wchar_t* log = _wgetenv(L"QUORVEL_STAND_IN_LOG")) {
    std::FILE* f = _wfopen(log, L"ab");
    if (f == nullptr) return 2;
    for (int i = 1; i < argc; ++i)
      std::fprintf(f, "%s\n", quorvel::cli::Utf8FromWide(argv[i]).c_str());
    std::fprintf(f, "--\n");
    std::fclose(f);
  }
  _setmode(_fileno(stdout), _O_BINARY);
  const std::wstring self = argv[0];
  if (self.find(L"ffprobe") != std::wstring::npos) {
    for (int i = 1; i < argc; ++i) {
      if (std::wcscmp(argv[i], L"-count_packets") != 0) continue;
      std::printf("2\n");
      return 0;
    }
    std::printf(
        "[STREAM]\nindex=0\ncodec_type=video\nwidth=16\nheight=8\npix_fmt=yuv420p\n"
        "field_order=tt\nchroma_location=left\n[/STREAM]\n");
    return 0;
  }
  const std::wstring last = argv[argc - 1];
  for (int i = 1; i < argc; ++i) {
    if (std::wcscmp(argv[i], L"pipe:0") != 0) continue;
    _setmode(_fileno(stdin), _O_BINARY);
    size_t bytes = 0;
    while (std::getchar() != EOF) ++bytes;
    if (last.rfind(L"file:", 0) != 0) return 3;
    std::FILE* out = _wfopen(last.c_str() + 5, L"wb");
    if (out == nullptr) return 4;
    std::fprintf(out, "encoded %zu bytes\n", bytes);
    return std::fclose(out) == 0 ? 0 : 5;
  }
  std::printf("YUV4MPEG2 W16 H8 F25:1 It A1:1 C420mpeg2\n");
  for (int frame = 0; frame < 2; ++frame) {
    std::printf("FRAME\n");
    for (int i = 0; i < 16 * 8 * 3 / 2; ++i) std::putchar(16 + (i * 7 + frame * 40) % 220);
  }
  return 0;
}
