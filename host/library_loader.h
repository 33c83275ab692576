// Loading a shared library by path, one implementation per platform.
#pragma once

#include <string>

namespace quorvel::host {

// Returns a handle, or nullptr with a message in *error.
void* LoadSharedLibrary(const std::string& path, std::string* error);
// Returns the address of an exported symbol, or nullptr.
void* FindExport(void* library, const char* name);
void UnloadSharedLibrary(void* library);

}  // namespace quorvel::host
