// A small DLL of our own, built by the 32-bit Windows toolchain, that tests
// the PE32 loader itself (pe32_loader_test.cpp): relocation, the order of
// TLS callbacks and DllMain, the system functions, the stack the trampoline
// sets, convention checks, and an import the loader does not implement.
#include <windows.h>

#include <cstdlib>

#define PROBE_EXPORT extern "C" __declspec(dllexport)

namespace {

// What the loader told this DLL, in order: T/t a TLS callback attach/detach,
// D/d DllMain attach/detach.
char events[16];
int eventCount = 0;
void Record(char c) {
  if (eventCount + 1 < int(sizeof events)) events[eventCount++] = c;
}

void NTAPI TlsCallback(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_PROCESS_ATTACH) Record('T');
  if (reason == DLL_PROCESS_DETACH) Record('t');
}

int data = 7;
int* pointerToData = &data;  // a relocated word in .data

}  // namespace

// The runtime's TLS directory lists the callbacks between .CRT$XLA and .CRT$XLZ.
extern "C" __attribute__((section(".CRT$XLB"), used)) const PIMAGE_TLS_CALLBACK probeTlsCallback =
    TlsCallback;

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) Record('D');
  if (reason == DLL_PROCESS_DETACH) Record('d');
  return TRUE;
}

PROBE_EXPORT const char* ProbeEvents() { return events; }
PROBE_EXPORT int ProbeAdd(int a, int b) { return a + b; }
PROBE_EXPORT int __stdcall ProbeStdcallAdd(int a, int b) { return a + b; }
PROBE_EXPORT int* ProbeDataAddress() { return &data; }
PROBE_EXPORT int* ProbeDataPointer() { return pointerToData; }

PROBE_EXPORT DWORD ProbeLastError(DWORD code) {
  SetLastError(code);
  return GetLastError();
}

// 1 when each module function answers as Windows does for this DLL.
PROBE_EXPORT int ProbeModules(HMODULE self) {
  if (GetModuleHandleA("pe32_probe") != self || GetModuleHandleA("PE32_PROBE.DLL") != self)
    return 0;
  if (GetModuleHandleA("kernel32.dll") != nullptr || GetLastError() != ERROR_MOD_NOT_FOUND)
    return 0;
  if (reinterpret_cast<void*>(GetProcAddress(self, "ProbeAdd")) !=
      reinterpret_cast<void*>(&ProbeAdd)) {
    return 0;
  }
  if (GetProcAddress(self, "NoSuchExport") != nullptr || GetLastError() != ERROR_PROC_NOT_FOUND) {
    return 0;
  }
  if (LoadLibraryA("pe32_probe.dll") != self || !FreeLibrary(self)) return 0;
  return 1;
}

// 1 when a critical section can be entered again by its owner and left.
PROBE_EXPORT int ProbeCriticalSection() {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);
  const bool held = cs.RecursionCount == 2 && cs.OwningThread != nullptr;
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  const bool released = cs.RecursionCount == 0 && cs.OwningThread == nullptr;
  DeleteCriticalSection(&cs);
  return held && released;
}

// The protection VirtualQuery reports for `address`, after making its page
// writable (and executable: it may hold this code) and back again with
// VirtualProtect; 0 on any failure.
PROBE_EXPORT DWORD ProbeProtection(const void* address) {
  MEMORY_BASIC_INFORMATION info;
  if (VirtualQuery(address, &info, sizeof info) != sizeof info || info.Type != MEM_IMAGE) return 0;
  DWORD old = 0, back = 0;
  if (!VirtualProtect(const_cast<void*>(address), 1, PAGE_EXECUTE_READWRITE, &old)) return 0;
  *static_cast<volatile char*>(const_cast<void*>(address)) = *static_cast<const char*>(address);
  if (!VirtualProtect(const_cast<void*>(address), 1, old, &back) || back != PAGE_EXECUTE_READWRITE)
    return 0;
  return old == info.Protect ? info.Protect : 0;
}

PROBE_EXPORT const char* ProbeGetenv(const char* name) { return getenv(name); }

// Calls a KERNEL32 function the loader does not implement.
PROBE_EXPORT int ProbeUnknownImport() { return Beep(440, 10); }

// Hand-written, so the compiler cannot adjust them: the stack pointer at the
// call; an aligned SSE store that needs the stack 16-byte aligned at the call;
// functions that break the convention.
asm(R"(
  .text
  .globl _ProbeStackAtCall
_ProbeStackAtCall:
  leal 4(%esp), %eax
  ret
  .globl _ProbeAlignedStore
_ProbeAlignedStore:
  subl $28, %esp
  xorps %xmm0, %xmm0
  movaps %xmm0, (%esp)
  addl $28, %esp
  ret
  .globl _ProbeClobbersEbx
_ProbeClobbersEbx:
  xorl %ebx, %ebx
  ret
  .globl _ProbeLeavesDirectionSet
_ProbeLeavesDirectionSet:
  std
  ret
  .section .drectve
  .ascii " -export:ProbeStackAtCall -export:ProbeAlignedStore"
  .ascii " -export:ProbeClobbersEbx -export:ProbeLeavesDirectionSet"
  .text
)");
