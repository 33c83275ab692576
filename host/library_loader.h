// Loading a shared library by path, one implementation per platform, and a
// third for 32-bit Linux that runs the 32-bit Windows DLL (pe32/).
#pragma once

#include <string>

namespace quorvel::host {

// Loads the file `path` names, a relative one from the current folder (never
// looked up in the system's or the program's folders). Returns a handle, or
// nullptr with a message in *error.
void* LoadSharedLibrary(const std::string& path, std::string* error);
// Returns the address of an exported symbol, or nullptr.
void* FindExport(void* library, const char* name);
void UnloadSharedLibrary(void* library);
// A function of the library, `fn`, taking `argumentWords` 32-bit arguments the
// cdecl way, as this program can call it: `fn` itself where the library runs
// with this program's ABI; a thunk through the loader's trampoline where it
// is a Windows DLL run by the PE32 loader (library_loader_pe32.cpp).
void* CallableEntry(void* library, void* fn, int argumentWords);

}  // namespace quorvel::host
