// Reading a PNG file back for the tests, through the single-header decoder of
// the same library the writer uses (an independent decoder: it shares no
// code with the encoder).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::test {

struct DecodedPng {
  int width = 0, height = 0;
  int channels = 0;          // as stored in the file: 3 for RGB
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top to bottom
  std::string error;         // empty when the file decoded
};

DecodedPng ReadPng(const std::string& path);

}  // namespace quorvel::test
