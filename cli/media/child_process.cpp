/*
 * Does the part of running child programs that needs no system handles: keeping the end of their
 * standard error, collecting their output, and turning a failure into one line for the user.
 * RunForOutput reads the pipe to its end, then finishes the child, and only then takes the error
 * text, which LastErrorLine reduces to a reason. ErrorTail is shared between the thread that
 * appends and the one that reads, so its lock guards both.
 */
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "cli/language/error_text.h"
#include "cli/language/translate.h"
#include "cli/media/child_process.h"

namespace quorvel::cli {

namespace {
constexpr size_t kErrorBytesKept = 8192;
}  // namespace

void ErrorTail::Append(const char* bytes, size_t n) {
  std::lock_guard<std::mutex> lock(lock_);
  text_.append(bytes, n);
  // Trimmed only past 16384 bytes, back to the last 8192, so that a talkative program does not
  // shift the text at every append.
  if (text_.size() > 2 * kErrorBytesKept) text_.erase(0, text_.size() - kErrorBytesKept);
}

std::string ErrorTail::Text() const {
  std::lock_guard<std::mutex> lock(lock_);
  return text_;
}

bool ChildProcess::Finish() { return Wait(false); }

void ChildProcess::Kill() { Wait(true); }

std::string ChildProcess::ErrorOutput() const { return errors_.Text(); }

bool RunForOutput(const std::string& program, const std::vector<std::string>& args,
                  std::string* output, bool* notFound, std::string* error) {
  ChildProcess child;
  if (!child.Start(program, args, ChildProcess::Pipe::kItsOutput, notFound, error)) return false;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), child.Stream())) > 0) output->append(buffer, n);
  // Finish waits for the error reader too, so the text taken next is complete. Output already
  // appended stays in *output on failure.
  if (child.Finish()) return true;
  *error = LastErrorLine(child.ErrorOutput());
  if (error->empty()) *error = Tr("%1$s failed", program);
  return false;
}

bool StartThread(std::thread* thread, const std::function<void()>& body, std::string* reason) {
  try {
    *thread = std::thread(body);
    return true;
  } catch (const std::system_error& e) {
    // Thread creation reports a shortage as either code, so both get the same plain message.
    const int err = e.code().value();
    *reason = err == EAGAIN || err == ENOMEM ? Tr("out of memory") : ErrorText(err);
    return false;
  }
}

namespace {

// ffmpeg's closing lines, which follow the one that says what went wrong.
bool IsClosingLine(const std::string& line) {
  static const char* const kClosing[] = {"Error initializing output stream",
                                         "Could not write header", "Conversion failed",
                                         "Error closing", "Error writing trailer"};
  for (const char* c : kClosing)
    if (line.compare(0, std::char_traits<char>::length(c), c) == 0) return true;
  return false;
}

}  // namespace

std::string LastErrorLine(const std::string& stderrText) {
  std::string found;
  size_t start = 0;
  while (start < stderrText.size()) {
    size_t end = stderrText.find_first_of("\r\n", start);
    if (end == std::string::npos) end = stderrText.size();
    std::string line = stderrText.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    // "    Last message repeated 2 times" says nothing of its own.
    const bool repeat = line.find("Last message repeated") != std::string::npos;
    // A closing line counts only while nothing better is found, so a program that printed nothing
    // else still gives a reason.
    if (line.empty() || repeat || (IsClosingLine(line) && !found.empty())) continue;
    // "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55d0c1a0] moov atom not found"
    if (line[0] == '[') {
      const size_t close = line.find("] ");
      if (close != std::string::npos && line.find(" @ ") < close) line.erase(0, close + 2);
    }
    found = line;
  }
  // 197 bytes and three dots make 200.
  if (found.size() > 200) found = found.substr(0, 197) + "...";
  return found;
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
