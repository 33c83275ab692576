// Windows: a file by its volume serial number and file ID. A name is made
// full as Win32 makes it before opening (GetFullPathNameW: against the current
// folder and drive, '/' as '\', "." and ".." resolved, trailing dots and
// spaces dropped; "\\?\" and "\??\" paths left as they are), and names are compared as
// the file systems compare them: ordinally, regardless of case.
#include <windows.h>

#include <cstring>

#include "cli/common/utf16.h"
#include "cli/stream/file_identity.h"
#include "cli/stream/same_file.h"

namespace quorvel::cli {
namespace {

// FileIdInfo and its record (128-bit file IDs, which ReFS needs), declared in
// the headers for Windows 8 and later only; Windows 7 refuses the class and
// gives the 64-bit index of GetFileInformationByHandle instead.
constexpr auto kFileIdInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);
struct FileIdInfoRecord {
  ULONGLONG volumeSerialNumber;
  BYTE fileId[16];
};
static_assert(sizeof(FileIdInfoRecord) == 24);

// Consoles, pipes and devices (NUL) are never a file.
std::optional<FileIdentity> IdentityOfHandle(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK)
    return std::nullopt;
  FileIdentity id;
  FileIdInfoRecord info;
  if (GetFileInformationByHandleEx(h, kFileIdInfo, &info, sizeof(info))) {
    id.volume = info.volumeSerialNumber;
    std::memcpy(&id.fileLow, info.fileId, 8);
    std::memcpy(&id.fileHigh, info.fileId + 8, 8);
    return id;
  }
  BY_HANDLE_FILE_INFORMATION old;
  if (!GetFileInformationByHandle(h, &old)) return std::nullopt;
  id.volume = old.dwVolumeSerialNumber;
  id.fileLow = uint64_t{old.nFileIndexHigh} << 32 | old.nFileIndexLow;
  return id;
}

// `missing` says whether nothing is there by that name (in a folder that is).
std::optional<FileIdentity> IdentityOfPath(const std::wstring& full, bool* missing = nullptr) {
  // Attributes only: no access to the contents, nothing locked; a folder opens too.
  const HANDLE h =
      CreateFileW(full.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (missing != nullptr)
    *missing = h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND;
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<FileIdentity> id = IdentityOfHandle(h);
  CloseHandle(h);
  return id;
}

std::wstring FullPath(const std::wstring& path) {
  // "\??\X:\..." is opened as "\\?\X:\..." is, both naming the file directly;
  // GetFullPathNameW would take its "??" for a folder of the current drive.
  std::wstring name = path;
  if (name.compare(0, 4, L"\\??\\") == 0) name[1] = L'\\';
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFullPathNameW(name.c_str(), DWORD(full.size()), full.data(), nullptr);
    if (n == 0) return L"";
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.resize(n);
  }
}

// Opening a named pipe would take one of its connections.
bool IsPipeName(const std::wstring& full) {
  for (const wchar_t* prefix : {L"\\\\.\\pipe\\", L"\\\\?\\pipe\\"}) {
    const int n = int(std::wcslen(prefix));
    if (int(full.size()) >= n &&
        CompareStringOrdinal(full.c_str(), n, prefix, n, TRUE) == CSTR_EQUAL)
      return true;
  }
  return false;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path, bool output) {
  if (path == "-") {
    std::optional<FileIdentity> id =
        IdentityOfHandle(GetStdHandle(output ? STD_OUTPUT_HANDLE : STD_INPUT_HANDLE));
    // A handle inherited from a POSIX shell under wine has no volume (0).
    if (id && id->volume == 0) id->volumeKnown = false;
    return id;
  }
  const std::wstring full = FullPath(WideFromUtf8(path));
  if (full.empty() || IsPipeName(full)) return std::nullopt;
  bool missing = false;
  if (std::optional<FileIdentity> id = IdentityOfPath(full, &missing)) return id;
  if (!output || !missing) return std::nullopt;
  // An output still to be made: its folder, and its name, which is its own
  // long form (an 8.3 short name belongs to a file that exists).
  const size_t slash = full.rfind(L'\\');
  if (slash == std::wstring::npos || slash + 1 == full.size()) return std::nullopt;
  std::optional<FileIdentity> id = IdentityOfPath(full.substr(0, slash + 1));
  if (id) id->name = Utf8FromWide(full.substr(slash + 1));
  return id;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  const bool volume = a.volume == b.volume || !a.volumeKnown || !b.volumeKnown;
  if (!volume || a.fileHigh != b.fileHigh || a.fileLow != b.fileLow) return false;
  if (a.name.empty() || b.name.empty()) return a.name.empty() && b.name.empty();
  const std::wstring x = WideFromUtf8(a.name), y = WideFromUtf8(b.name);
  return CompareStringOrdinal(x.c_str(), int(x.size()), y.c_str(), int(y.size()), TRUE) ==
         CSTR_EQUAL;
}

bool WritesToStandardOutput(const std::string& path) {
  if (path == "-") return true;
  const std::optional<FileIdentity> out = IdentityOf("-", true);
  const std::optional<FileIdentity> file = IdentityOf(path, false);
  return out && file && SameFile(*out, *file);
}

}  // namespace quorvel::cli
