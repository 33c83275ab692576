/*
 * Resolves an import by scanning the table for msvcrt.dll or kernel32.dll; other DLLs get an empty
 * Binding.
 */
#include "host/pe32/imports.h"

#include <strings.h>

namespace quorvel::host::pe32 {

Binding FindImport(const std::string& dll, const std::string& name) {
  const bool crt = strcasecmp(dll.c_str(), "msvcrt.dll") == 0;
  const ImportEntry* table = nullptr;
  if (crt) table = kMsvcrtImports;
  if (strcasecmp(dll.c_str(), "kernel32.dll") == 0) table = kKernel32Imports;
  Binding b;
  for (const ImportEntry* e = table; e != nullptr && e->name != nullptr; ++e) {
    if (name == e->name) {
      b.address = e->address;
      b.data = e->data;
      return b;
    }
  }
  // Setting data without an address makes BindImports refuse the load instead of binding a stub.
  for (const char* const* d = kMsvcrtDataNotImplemented; crt && *d != nullptr; ++d) {
    if (name == *d) b.data = true;
  }
  return b;
}

}  // namespace quorvel::host::pe32
