// Byte streams for the command-line tests: a temporary FILE* holding given
// bytes, and small builders for Y4M streams.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace quorvel::test {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// An anonymous temporary file holding `bytes`, positioned at its start.
inline FilePtr StreamOf(const std::string& bytes) {
  FilePtr f(std::tmpfile());
  if (!f) {
    ADD_FAILURE() << "tmpfile failed";
    return f;
  }
  std::fwrite(bytes.data(), 1, bytes.size(), f.get());
  std::rewind(f.get());
  return f;
}

// Everything `f` holds, from its start.
inline std::string ContentsOf(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

// Samples as a stream stores them: one byte each up to 8 bits, two
// little-endian bytes above.
inline std::string StoredSamples(const std::vector<uint16_t>& samples, int bits) {
  std::string s;
  for (uint16_t v : samples) {
    s += static_cast<char>(v & 0xff);
    if (bits > 8) s += static_cast<char>(v >> 8);
  }
  return s;
}

}  // namespace quorvel::test
