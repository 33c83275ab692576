#include <dlfcn.h>

#include "host/library_loader.h"

namespace quorvel::host {

void* LoadSharedLibrary(const std::string& path, std::string* error) {
  // A path without a slash would make dlopen search the system directories.
  const std::string where = path.find('/') == std::string::npos ? "./" + path : path;
  void* lib = dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr && error != nullptr) {
    const char* why = dlerror();
    *error = why != nullptr ? why : "cannot load " + path;
  }
  return lib;
}

void* FindExport(void* library, const char* name) { return dlsym(library, name); }

void UnloadSharedLibrary(void* library) { dlclose(library); }

void* CallableEntry(void*, void* fn, int) { return fn; }

}  // namespace quorvel::host
