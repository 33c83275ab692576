// UTF-8 and the UTF-16 of Windows' wide-character functions.
#pragma once

#include <string>

namespace quorvel::cli {

// Invalid sequences become U+FFFD.
std::wstring WideFromUtf8(const std::string& utf8);
std::string Utf8FromWide(const std::wstring& wide);

}  // namespace quorvel::cli
