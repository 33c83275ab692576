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

// The system's text for `code` in the user's Windows UI language, without its
// line end and full stop (English ".", Japanese U+3002 "。"); "" where the
// system has none, or only one with a place for a name ("%1 is not a valid
// Win32 application").
std::string SystemText(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide = n > 0 ? std::wstring(text, n) : L"";
  if (text != nullptr) LocalFree(text);
  wide.erase(wide.find_last_not_of(L"\r\n .\x3002") + 1);
  if (wide.empty() || wide.find(L'%') != std::wstring::npos) return "";
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(size_t(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), bytes, nullptr,
                      nullptr);
  return utf8;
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
  // system's before the current folder, and add ".dll" to a name without an
  // extension; a final "." tells it the name is whole.
  std::wstring full = FullPath(Wide(path));
  const size_t name = full.find_last_of(L"\\/");
  if (full.find(L'.', name == std::wstring::npos ? 0 : name + 1) == std::wstring::npos)
    full += L'.';
  HMODULE lib = LoadLibraryW(full.c_str());
  if (lib == nullptr && error != nullptr) {
    const DWORD code = GetLastError();
    const std::string text = SystemText(code);
    *error = "cannot load " + path + (text.empty() ? "" : ": " + text) + " (error " +
             std::to_string(code) + ")";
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
