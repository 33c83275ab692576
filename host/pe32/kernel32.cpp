// KERNEL32 as the DLL's startup and runtime use it, for the loading thread.
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "host/pe32/image.h"
#include "host/pe32/imports.h"
#include "host/pe32/teb.h"

namespace quorvel::host::pe32 {
namespace {

using BOOL = int32_t;
using DWORD = uint32_t;

// The value lives in the TEB at 0x34, so DLL code that reads it through %fs sees what GetLastError
// returns.
void SetLastErrorValue(DWORD code) { CurrentTeb().lastError = code; }

// RTL_CRITICAL_SECTION, 24 bytes. The owner is the thread id, as Windows
// keeps it; a thread that finds another owner yields until it is free.
struct CriticalSection {
  void* debugInfo;
  int32_t lockCount;       // -1 when free, else waiters + owner's entries - 1
  int32_t recursionCount;  // entries of the owner
  uint32_t owningThread;
  void* lockSemaphore;
  uint32_t spinCount;
};
// Holds only with 4-byte pointers: six 4-byte fields make 24, so this file builds for 32-bit
// targets alone.
static_assert(sizeof(CriticalSection) == 24);

// A Linux thread id is never 0, which lets owner 0 mean that a section is free.
uint32_t ThisThread() { return CurrentTeb().threadId; }

void QUORVEL_WINAPI InitializeCriticalSection(CriticalSection* cs) {
  *cs = CriticalSection{nullptr, -1, 0, 0, nullptr, 0};
}

// Recursive for the owner. A first entry takes recursionCount from 0 to 1 and lockCount from -1 to
// 0, a second gives 2 and 1, and two leaves restore the free state.
void QUORVEL_WINAPI EnterCriticalSection(CriticalSection* cs) {
  const uint32_t me = ThisThread();
  // A thread stores only its own id here, so finding it means this thread already holds the
  // section and must not wait for itself.
  if (__atomic_load_n(&cs->owningThread, __ATOMIC_ACQUIRE) != me) {
    uint32_t expected = 0;
    while (!__atomic_compare_exchange_n(&cs->owningThread, &expected, me, false, __ATOMIC_ACQUIRE,
                                        __ATOMIC_RELAXED)) {
      // A failed exchange writes the owner it found into expected. Without this reset the next try
      // would match that owner's id and take a section still held.
      expected = 0;
      sched_yield();
    }
  }
  // The counts need no atomics, as only the owner reaches this point.
  ++cs->recursionCount;
  ++cs->lockCount;
}

// The caller must be the owner, with one leave for each enter.
void QUORVEL_WINAPI LeaveCriticalSection(CriticalSection* cs) {
  // Both counts change before the release store; after it another thread may own the section and
  // be changing them. The store pairs with the acquire exchange in EnterCriticalSection.
  --cs->lockCount;
  if (--cs->recursionCount == 0) __atomic_store_n(&cs->owningThread, 0u, __ATOMIC_RELEASE);
}

// Leaves lockCount at 0 rather than the free value -1, so reuse takes a new
// InitializeCriticalSection.
void QUORVEL_WINAPI DeleteCriticalSection(CriticalSection* cs) { std::memset(cs, 0, sizeof *cs); }

DWORD QUORVEL_WINAPI GetLastError() { return CurrentTeb().lastError; }

void QUORVEL_WINAPI SetLastErrorImport(DWORD code) { SetLastErrorValue(code); }

void QUORVEL_WINAPI Sleep(DWORD milliseconds) { usleep(useconds_t(milliseconds) * 1000); }

void* QUORVEL_WINAPI TlsGetValue(DWORD index) {
  // Indexes 0 to 63 are valid. The index is unsigned, so a -1 passed by the DLL arrives as
  // 0xFFFFFFFF and fails here too.
  if (index >= uint32_t(kTlsSlotCount)) {
    SetLastErrorValue(kErrorInvalidParameter);
    return nullptr;
  }
  SetLastErrorValue(0);  // so a stored null can be told from a failure
  return reinterpret_cast<void*>(uintptr_t(CurrentTeb().tlsSlots[index]));
}

BOOL QUORVEL_WINAPI TlsSetValue(DWORD index, void* value) {
  if (index >= uint32_t(kTlsSlotCount)) {
    SetLastErrorValue(kErrorInvalidParameter);
    return 0;
  }
  // A slot is 32 bits, which holds a whole pointer in this build. Success leaves the last error
  // alone, unlike TlsGetValue.
  CurrentTeb().tlsSlots[index] = uint32_t(reinterpret_cast<uintptr_t>(value));
  return 1;
}

// Modules: the DLLs this loader has loaded, and no others.
void* QUORVEL_WINAPI GetModuleHandleA(const char* name) {
  Image* image = name != nullptr ? LoadedImageNamed(name) : nullptr;
  if (image == nullptr) {
    SetLastErrorValue(kErrorModNotFound);  // no program image of its own either
    return nullptr;
  }
  // The handle is the image's base address, and no reference is taken for it, unlike in
  // LoadLibraryA.
  return reinterpret_cast<void*>(image->Base());
}

// Maps nothing new: it finds an image already loaded and counts one more reference, which the DLL
// gives back with FreeLibrary.
void* QUORVEL_WINAPI LoadLibraryA(const char* name) {
  Image* image = name != nullptr ? LoadedImageNamed(name) : nullptr;
  if (image == nullptr) {
    SetLastErrorValue(kErrorModNotFound);
    return nullptr;
  }
  ++image->references;
  return reinterpret_cast<void*>(image->Base());
}

// The host's own reference keeps the image mapped; the DLL can only give
// back the references it took.
BOOL QUORVEL_WINAPI FreeLibrary(void* module) {
  Image* image = LoadedImageByHandle(reinterpret_cast<uintptr_t>(module));
  // With one reference left the call fails and the count stays 1; with two it drops to 1 and
  // succeeds.
  if (image == nullptr || image->references <= 1) {
    SetLastErrorValue(kErrorInvalidHandle);
    return 0;
  }
  --image->references;
  return 1;
}

void* QUORVEL_WINAPI GetProcAddress(void* module, const char* name) {
  Image* image = LoadedImageByHandle(reinterpret_cast<uintptr_t>(module));
  if (image == nullptr) {
    SetLastErrorValue(kErrorInvalidHandle);
    return nullptr;
  }
  const uintptr_t n = reinterpret_cast<uintptr_t>(name);
  // Windows passes an ordinal as a pointer whose high 16 bits are zero, so the value 5 asks for
  // ordinal 5 and must not be read as a string. A null name therefore counts as ordinal 0.
  void* fn = n <= 0xFFFF ? image->ExportByOrdinal(uint32_t(n)) : image->Export(name);
  if (fn == nullptr) SetLastErrorValue(kErrorProcNotFound);
  return fn;
}

// MEMORY_BASIC_INFORMATION, 32-bit.
struct MemoryInfo {
  void* baseAddress;
  void* allocationBase;
  DWORD allocationProtect;
  uint32_t regionSize;
  DWORD state;
  DWORD protect;
  DWORD type;
};
static_assert(sizeof(MemoryInfo) == 28);

// Answers for the loaded images' pages only.
uint32_t QUORVEL_WINAPI VirtualQuery(const void* address, MemoryInfo* info, uint32_t bytes) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(address);
  Image* image = LoadedImageAt(a);
  if (image == nullptr || info == nullptr || bytes < sizeof(MemoryInfo)) {
    // An address outside the images is reported first; a null or too short buffer matters only for
    // a known address.
    SetLastErrorValue(image == nullptr ? kErrorInvalidParameter : kErrorNoAccess);
    return 0;
  }
  // Rounds down to the 4096-byte page: 0x10001234 gives 0x10001000.
  info->baseAddress = reinterpret_cast<void*>(a & ~uintptr_t(4095));
  info->allocationBase = reinterpret_cast<void*>(image->Base());
  info->allocationProtect = 0x80;  // PAGE_EXECUTE_WRITECOPY, as for every image
  info->regionSize = image->RegionSize(a);
  info->state = 0x1000;  // MEM_COMMIT
  info->protect = image->PageProtection(a);
  info->type = 0x1000000;  // MEM_IMAGE
  // Success is the number of bytes filled in, 28; 0 means failure.
  return sizeof(MemoryInfo);
}

BOOL QUORVEL_WINAPI VirtualProtect(void* address, uint32_t bytes, DWORD protection, DWORD* old) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(address);
  Image* image = LoadedImageAt(a);
  // Tests the last byte of the range, not the one after it, so a range ending exactly at the
  // image's end is accepted: 0x1000 bytes at 0x10001000 test 0x10001FFF.
  if (image == nullptr || !image->Contains(a + bytes - 1)) {
    SetLastErrorValue(kErrorInvalidAddress);
    return 0;
  }
  // Checked before Protect, so a call refused for this reason changes no page.
  if (old == nullptr) {
    SetLastErrorValue(kErrorNoAccess);
    return 0;
  }
  // Must be read before Protect replaces it. It is the first page's protection, whatever the other
  // pages of the range had.
  const DWORD before = image->PageProtection(a);
  if (!image->Protect(a, bytes, protection)) {
    SetLastErrorValue(kErrorInvalidParameter);
    return 0;
  }
  *old = before;
  return 1;
}

}  // namespace

// The same setter for code outside this file, which cannot reach the unnamed namespace.
void SetLastError(uint32_t code) { SetLastErrorValue(code); }

// The null pair marks the end, so new entries go before it.
const ImportEntry kKernel32Imports[] = {
    {"DeleteCriticalSection", reinterpret_cast<const void*>(&DeleteCriticalSection)},
    {"EnterCriticalSection", reinterpret_cast<const void*>(&EnterCriticalSection)},
    {"FreeLibrary", reinterpret_cast<const void*>(&FreeLibrary)},
    {"GetLastError", reinterpret_cast<const void*>(&GetLastError)},
    {"GetModuleHandleA", reinterpret_cast<const void*>(&GetModuleHandleA)},
    {"GetProcAddress", reinterpret_cast<const void*>(&GetProcAddress)},
    {"InitializeCriticalSection", reinterpret_cast<const void*>(&InitializeCriticalSection)},
    {"LeaveCriticalSection", reinterpret_cast<const void*>(&LeaveCriticalSection)},
    {"LoadLibraryA", reinterpret_cast<const void*>(&LoadLibraryA)},
    {"SetLastError", reinterpret_cast<const void*>(&SetLastErrorImport)},
    {"Sleep", reinterpret_cast<const void*>(&Sleep)},
    {"TlsGetValue", reinterpret_cast<const void*>(&TlsGetValue)},
    {"TlsSetValue", reinterpret_cast<const void*>(&TlsSetValue)},
    {"VirtualProtect", reinterpret_cast<const void*>(&VirtualProtect)},
    {"VirtualQuery", reinterpret_cast<const void*>(&VirtualQuery)},
    {nullptr, nullptr}};

}  // namespace quorvel::host::pe32
