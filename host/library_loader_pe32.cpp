// The 32-bit Windows DLL, loaded into a 32-bit Linux program by the PE32
// loader in pe32/; every call into it goes through the loader's trampoline.
#include <memory>

#include "host/library_loader.h"
#include "host/pe32/call.h"
#include "host/pe32/image.h"

namespace quorvel::host {

void* LoadSharedLibrary(const std::string& path, std::string* error) {
  std::string why;
  std::unique_ptr<pe32::Image> image = pe32::Image::Load(path, &why);
  if (image == nullptr && error != nullptr) *error = why;
  return image.release();
}

void* FindExport(void* library, const char* name) {
  return static_cast<pe32::Image*>(library)->Export(name);
}

void UnloadSharedLibrary(void* library) { delete static_cast<pe32::Image*>(library); }

void* CallableEntry(void*, void* fn, int argumentWords) {
  return fn == nullptr ? nullptr : pe32::NativeThunk(fn, argumentWords, pe32::Convention::kCdecl);
}

}  // namespace quorvel::host
