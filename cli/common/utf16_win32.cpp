/*
 * Converts in two calls each way: the first measures the result, the second fills a string of that
 * size.
 */
#include <windows.h>

#include "cli/common/utf16.h"

namespace quorvel::cli {

std::wstring WideFromUtf8(const std::string& utf8) {
  // The Windows call reports a length of 0 as an error, so empty text returns early.
  if (utf8.empty()) return {};
  // With an explicit length, n counts no terminating null.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring wide(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
  return wide;
}

std::string Utf8FromWide(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), n, nullptr, nullptr);
  return utf8;
}

}  // namespace quorvel::cli
