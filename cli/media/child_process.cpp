#include <string>
#include <vector>

#include "cli/media/child_process.h"

namespace quorvel::cli {

bool RunForOutput(const std::string& program, const std::vector<std::string>& args,
                  std::string* output, bool* notFound, std::string* error) {
  ChildProcess child;
  if (!child.Start(program, args, ChildProcess::Pipe::kItsOutput, notFound, error)) return false;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), child.Stream())) > 0) output->append(buffer, n);
  if (child.Finish()) return true;
  *error = LastErrorLine(child.ErrorOutput());
  if (error->empty()) *error = program + " failed";
  return false;
}

std::string LastErrorLine(const std::string& stderrText) {
  size_t end = stderrText.find_last_not_of("\r\n \t");
  if (end == std::string::npos) return "";
  const size_t start = stderrText.find_last_of("\r\n", end);
  std::string line = stderrText.substr(start == std::string::npos ? 0 : start + 1,
                                       end - (start == std::string::npos ? 0 : start + 1) + 1);
  // "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55d0c1a0] moov atom not found"
  if (!line.empty() && line[0] == '[') {
    const size_t close = line.find("] ");
    if (close != std::string::npos && line.find(" @ ") < close) line.erase(0, close + 2);
  }
  if (line.size() > 200) line = line.substr(0, 197) + "...";
  return line;
}

std::wstring WindowsCommandLine(const std::vector<std::wstring>& args) {
  std::wstring line;
  for (const std::wstring& a : args) {
    if (!line.empty()) line += L' ';
    if (!a.empty() && a.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
      line += a;
      continue;
    }
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : a) {
      if (c == L'\\') {
        ++backslashes;
        continue;
      }
      // Backslashes before a quote are doubled and the quote escaped;
      // elsewhere they stand for themselves.
      line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
      backslashes = 0;
      line += c;
    }
    // Before the closing quote, doubled so that it stays a quote.
    line.append(2 * backslashes, L'\\');
    line += L'"';
  }
  return line;
}

}  // namespace quorvel::cli
