// The system functions this loader implements for the DLLs it loads, looked
// up by DLL and name. KERNEL32's are stdcall, msvcrt's cdecl; all of them
// realign the stack on entry, since Windows code calls with 4-byte alignment.
#pragma once

#include <cstdint>
#include <string>

#define QUORVEL_WINAPI __attribute__((stdcall, force_align_arg_pointer))
#define QUORVEL_CRTAPI __attribute__((cdecl, force_align_arg_pointer))

namespace quorvel::host::pe32 {

struct ImportEntry {
  const char* name;
  const void* address;  // the function, or the data an import slot points at
  bool data = false;
};

struct Binding {
  const void* address = nullptr;  // nullptr: not implemented here
  bool data = false;              // the name is data (the slot holds its address)
};

// Binding for dll!name; the DLL's name matches without regard to case.
Binding FindImport(const std::string& dll, const std::string& name);

// The tables, one per DLL (kernel32.cpp, msvcrt.cpp), ending with a null name;
// msvcrt's also names the data exports it does not implement, so an import
// of one fails the load instead of binding to code.
extern const ImportEntry kKernel32Imports[];
extern const ImportEntry kMsvcrtImports[];
extern const char* const kMsvcrtDataNotImplemented[];

// Windows' last-error value of this thread.
void SetLastError(uint32_t code);
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorModNotFound = 126;
constexpr uint32_t kErrorProcNotFound = 127;
constexpr uint32_t kErrorInvalidAddress = 487;
constexpr uint32_t kErrorNoAccess = 998;

}  // namespace quorvel::host::pe32
