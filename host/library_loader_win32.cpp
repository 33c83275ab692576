#include <windows.h>

#include "host/library_loader.h"

namespace quorvel::host {

namespace {

// Paths are UTF-8; LoadLibraryW takes any file name the system can hold.
std::wstring Wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring wide(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
  return wide;
}

// `path` made full against the current folder (GetFullPathNameW); `path`
// itself where that fails.
std::wstring FullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(), nullptr);
    if (n == 0) return path;
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.resize(n);
  }
}

}  // namespace

void* LoadSharedLibrary(const std::string& path, std::string* error) {
  // LoadLibrary would look a relative name up in the program's folder and the
  // system's before the current folder.
  HMODULE lib = LoadLibraryW(FullPath(Wide(path)).c_str());
  if (lib == nullptr && error != nullptr) {
    const DWORD code = GetLastError();
    *error = "cannot load " + path + " (error " + std::to_string(code) + ")";
    // The other DLL of the release: the 32-bit plug-in for the host.
    if (code == ERROR_BAD_EXE_FORMAT)
      *error += ": not a DLL for this program's processor (the 32-bit plug-in?)";
  }
  return reinterpret_cast<void*>(lib);
}

void* FindExport(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void UnloadSharedLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

void* CallableEntry(void*, void* fn, int) { return fn; }

}  // namespace quorvel::host
