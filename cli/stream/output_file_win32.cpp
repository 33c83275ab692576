// Windows: a read-only file (the attribute, or no right to write it) is not
// replaced, and a replaced file keeps its attributes. The temporary file is
// marked for deletion as soon as it is made, so that however the run ends (an
// error, Ctrl+C, the console closed, the process killed) the system removes
// it; committing clears the mark, closes the file and moves it over the
// output (MoveFileEx, replacing).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "cli/common/system.h"
#include "cli/common/utf16.h"
#include "cli/language/error_text.h"
#include "cli/language/translate.h"
#include "cli/stream/output_file.h"
#include "cli/stream/same_file.h"

namespace quorvel::cli {
namespace {

std::string SystemMessage(DWORD code) {
  // In the messages' language where Windows has it, else in English.
  auto systemText = [code](WORD language, wchar_t** text) {
    return FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, language, reinterpret_cast<wchar_t*>(text), 0, nullptr);
  };
  wchar_t* text = nullptr;
  DWORD n = 0;
  if (CurrentLanguage() == Language::kJapanese)
    n = systemText(MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), &text);
  if (n == 0) n = systemText(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), &text);
  std::wstring message = n > 0 ? std::wstring(text, n) : L"error " + std::to_wstring(code);
  if (text != nullptr) LocalFree(text);
  // Without its line end and its full stop (English ".", Japanese U+3002
  // "。"): the messages it goes into punctuate it.
  message.erase(message.find_last_not_of(L"\r\n .\x3002") + 1);
  return Utf8FromWide(message);
}

bool MarkForDeletion(HANDLE h, bool remove) {
  FILE_DISPOSITION_INFO info{};
  info.DeleteFile = remove ? TRUE : FALSE;
  return SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof(info)) != 0;
}

// The attributes a file takes over from the file it replaces, when it takes
// its name (so that whatever writes it, this process or ffmpeg, opens a plain
// file: a hidden or system file cannot be opened for rewriting as a plain
// one). The archive mark is the system's, set on every new or changed file; a
// read-only file is never replaced.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_TEMPORARY;

// Whether the file at `path` may be replaced: not marked read-only, and open
// to writing by this user. Its attributes go to `attributes`.
bool Replaceable(const std::string& path, DWORD* attributes) {
  const std::wstring wide = WideFromUtf8(path);
  *attributes = GetFileAttributesW(wide.c_str());
  if (*attributes == INVALID_FILE_ATTRIBUTES) *attributes = 0;
  if (*attributes & FILE_ATTRIBUTE_READONLY) return false;
  const HANDLE h = CreateFileW(wide.c_str(), FILE_WRITE_DATA,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() != ERROR_ACCESS_DENIED;
  CloseHandle(h);
  return true;
}

// A new file ".NAME.quorvel-XXXXXX" beside `target` (NAME shortened to fit
// the 255 UTF-16 units of a name on NTFS, FAT and ReFS), open for writing and
// marked for deletion.
// The longest name NTFS, FAT and ReFS take, in UTF-16 units.
constexpr long kNameMax = 255;

HANDLE CreateTemporary(const std::string& target, std::string* temp, std::string* error) {
  const std::string pattern = TemporaryNameFor(target, kNameMax);
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = pattern;
    for (size_t i = name.size() - 6; i < name.size(); ++i) name[i] = kLetters[random() % 36];
    const HANDLE h = CreateFileW(WideFromUtf8(name).c_str(), GENERIC_WRITE | DELETE,
                                 FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      MarkForDeletion(h, true);
      *temp = name;
      return h;
    }
    const DWORD err = GetLastError();
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) {
      *error = Tr("cannot create a temporary file beside %1$s: %2$s", target, SystemMessage(err));
      return INVALID_HANDLE_VALUE;
    }
  }
  *error = Tr("cannot create a temporary file beside %1$s: too many exist", target);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

std::string WriteErrorMessage(int err) {
  // A pipe whose reader has gone fails the write with ERROR_NO_DATA (or
  // ERROR_BROKEN_PIPE), which the C runtime reports as EINVAL, and as EBADF
  // on the writes after; wine's runtime keeps no system code at all. So: one
  // of those on a pipe output is the reader gone.
  const unsigned long system = _doserrno;
  const bool pipeOut = GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_PIPE;
  if (err == EPIPE || system == ERROR_BROKEN_PIPE || system == ERROR_NO_DATA ||
      system == ERROR_PIPE_NOT_CONNECTED || (pipeOut && (err == EINVAL || err == EBADF)))
    return Tr("the output was closed before the end (broken pipe)");
  return Tr("cannot write the output: %1$s", ErrorText(err));
}

bool OutputFile::Open(const std::string& path, std::string* error) {
  path_ = path;
  given_ = path;
  replaces_ = direct_ = isStdout_ = false;
  keptAttributes_ = 0;
  // Another name of the file standard output is redirected to is written as
  // "-" is: appended to or replaced as the shell set it up, never replaced by
  // a rename.
  if (path == "-" || WritesToStandardOutput(path)) return OpenStandardOutput(error);
  const PathKind kind = KindOfPath(path);
  if (kind == PathKind::kDirectory) {
    *error = Tr("%1$s is a directory", path);
    return false;
  }
  if (kind == PathKind::kOther) {
    // A device (NUL) or a named pipe: nothing to replace, write it directly.
    direct_ = true;
    stream_ = OpenFile(path, "wb");
    if (stream_ == nullptr) {
      *error = Tr("cannot open %1$s for writing: %2$s", path, ErrorText(errno));
      return false;
    }
    std::setvbuf(stream_, nullptr, _IOFBF, kBufferBytes);
    return true;
  }
  replaces_ = kind == PathKind::kFile;
  DWORD attributes = 0;
  if (replaces_ && !Replaceable(path, &attributes)) {
    *error = Tr("%1$s is read-only; it was not replaced (make it writable or choose another name)",
                path);
    return false;
  }
  keptAttributes_ = attributes & kKeptAttributes;
  // The name as Win32 makes it, without trailing dots and spaces.
  std::string made = path;
  while (!made.empty() && (made.back() == '.' || made.back() == ' ')) made.pop_back();
  if (!NameFits(made, kNameMax)) {
    *error = Tr("cannot open %1$s for writing: %2$s", path, ErrorText(ENAMETOOLONG));
    return false;
  }
  const HANDLE h = CreateTemporary(path, &temp_, error);
  if (h == INVALID_HANDLE_VALUE) return false;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
  stream_ = fd < 0 ? nullptr : _fdopen(fd, "wb");
  if (stream_ == nullptr) {
    *error = Tr("cannot open the temporary file: %1$s", ErrorText(errno));
    if (fd >= 0) _close(fd);
    else CloseHandle(h);
    temp_.clear();
    return false;
  }
  std::setvbuf(stream_, nullptr, _IOFBF, kBufferBytes);
  return true;
}

// The temporary file cannot stay marked for deletion while ffmpeg opens it:
// the mark is cleared and the handle closed, and the children's job ends
// ffmpeg with this process. A process killed outright leaves the file.
void OutputFile::HandOverTemporary() {
  if (!temp_.empty())
    MarkForDeletion(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream_))), false);
}

bool OutputFile::HoldsDirectOutput() { return false; }

bool OutputFile::CommitProgramFile(std::string* error) {
  byProgram_ = false;
  return RenameIntoPlace(error);
}

bool OutputFile::RenameIntoPlace(std::string* error) {
  if (!temp_.empty()) {
    if (keptAttributes_ != 0) SetFileAttributesW(WideFromUtf8(temp_).c_str(), keptAttributes_);
    if (!MoveFileExW(WideFromUtf8(temp_).c_str(), WideFromUtf8(path_).c_str(),
                     MOVEFILE_REPLACE_EXISTING)) {
      *error = Tr("cannot rename the finished output to %1$s: %2$s", path_,
                  SystemMessage(GetLastError()));
      Discard();
      return false;
    }
    temp_.clear();
  }
  return true;
}

bool OutputFile::FinishFile(bool flushed, int err, std::string* error) {
  if (!flushed) {
    *error = WriteErrorMessage(err);
    Discard();
    return false;
  }
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream_)));
  if (!temp_.empty() && !MarkForDeletion(h, false)) {
    *error = Tr("cannot keep the finished output: %1$s", SystemMessage(GetLastError()));
    Discard();
    return false;
  }
  const bool closed = std::fclose(stream_) == 0;
  const int closeErr = errno;
  stream_ = nullptr;
  if (!closed) {
    *error = WriteErrorMessage(closeErr);
    Discard();
    return false;
  }
  return RenameIntoPlace(error);
}

void OutputFile::Discard() {
  byProgram_ = false;
  if (stream_ != nullptr && !isStdout_) std::fclose(stream_);  // the mark deletes the file
  stream_ = nullptr;
  if (!temp_.empty()) {
    DeleteFileW(WideFromUtf8(temp_).c_str());  // in case the mark could not be set or was cleared
    temp_.clear();
  }
}

}  // namespace quorvel::cli
