#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "cli/common/system.h"
#include "cli/common/utf16.h"

namespace quorvel::cli {
namespace {

bool IsConsole(HANDLE h) {
  DWORD mode;
  return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode) != 0;
}

// Whether `wide` names a device itself (CON, PRN, AUX, NUL, COM1, LPT1,
// CONOUT$, ...; in older Windows also with an extension or in any folder):
// the system names it in the device namespace with nothing after, "\\.\CON",
// not a file on a device, "\\.\C:\clip.y4m". Such a device may not open
// without access to read or write, which KindOfPath does not ask for.
bool NamesDevice(const std::wstring& wide) {
  std::vector<wchar_t> full(GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr) + 1);
  const DWORD n = GetFullPathNameW(wide.c_str(), DWORD(full.size()), full.data(), nullptr);
  const std::wstring_view name(full.data(), n < full.size() ? n : 0);
  return name.rfind(L"\\\\.\\", 0) == 0 && name.find_first_of(L"\\/", 4) == std::wstring_view::npos;
}

}  // namespace

void StartProcess(int* argc, char*** argv) {
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (wide != nullptr) {
    // Kept for the life of the process, as the C runtime keeps its argv.
    static std::vector<std::string> args;
    static std::vector<char*> pointers;
    for (int i = 0; i < n; ++i) args.push_back(Utf8FromWide(wide[i]));
    LocalFree(wide);
    for (std::string& a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    *argc = n;
    *argv = pointers.data();
  }
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return _wfopen(WideFromUtf8(path).c_str(), WideFromUtf8(mode).c_str());
}

PathKind KindOfPath(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path);
  // Opening a named pipe would take one of its connections.
  if (wide.rfind(L"\\\\.\\pipe\\", 0) == 0 || NamesDevice(wide)) return PathKind::kOther;
  // Devices (NUL, CON) are told apart by their handle's type, not by name:
  // they have attributes like files.
  const HANDLE h =
      CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? PathKind::kDirectory : PathKind::kFile;
  }
  PathKind kind = PathKind::kOther;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info))
    kind =
        info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? PathKind::kDirectory : PathKind::kFile;
  CloseHandle(h);
  return kind;
}

bool IsTerminal(std::FILE* stream) {
  return IsConsole(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
}

void WriteText(std::FILE* stream, std::string_view utf8) {
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (!IsConsole(h)) {
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    return;
  }
  // What the C runtime holds goes first, to keep the order.
  std::fflush(stream);
  const std::wstring wide = WideFromUtf8(std::string(utf8));
  for (size_t done = 0; done < wide.size();) {
    DWORD written = 0;
    DWORD chunk = DWORD(std::min<size_t>(wide.size() - done, 8192));
    // A surrogate pair stays in one piece.
    if (done + chunk < wide.size() && wide[done + chunk - 1] >= 0xD800 &&
        wide[done + chunk - 1] < 0xDC00)
      --chunk;
    if (!WriteConsoleW(h, wide.data() + done, chunk, &written, nullptr) || written == 0) return;
    done += written;
  }
}

std::string UserLocale() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? "ja" : "en";
}

std::string ProgramFile() {
  std::wstring exe(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, exe.data(), DWORD(exe.size()));
    if (n == 0) return "";
    if (n < exe.size()) {
      exe.resize(n);
      return Utf8FromWide(exe);
    }
    exe.resize(exe.size() * 2);
  }
}

std::string ProgramFolder() {
  const std::string exe = ProgramFile();
  const size_t slash = exe.find_last_of("\\/");
  return slash == std::string::npos ? "" : exe.substr(0, slash + 1);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

size_t FileNamePrefixBytes(const std::string& name, size_t units) {
  // A character of four UTF-8 bytes is a surrogate pair, two UTF-16 units.
  size_t bytes = 0;
  while (bytes < name.size()) {
    const unsigned char lead = static_cast<unsigned char>(name[bytes]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const size_t need = length == 4 ? 2 : 1;
    if (need > units) break;
    units -= need;
    bytes = std::min<size_t>(bytes + length, name.size());
  }
  return bytes;
}

}  // namespace quorvel::cli
