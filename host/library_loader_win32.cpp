#include <windows.h>

#include "host/library_loader.h"

namespace quorvel::host {

void* LoadSharedLibrary(const std::string& path, std::string* error) {
  HMODULE lib = LoadLibraryA(path.c_str());
  if (lib == nullptr && error != nullptr) {
    *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
  }
  return reinterpret_cast<void*>(lib);
}

void* FindExport(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void UnloadSharedLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

void* CallableEntry(void*, void* fn, int) { return fn; }

}  // namespace quorvel::host
