// The thread environment block Windows code reaches through %fs: the loading
// thread gets a minimal one, with the fields the plug-in's runtime reads and
// the per-thread state the loader's system functions keep in it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel::host::pe32 {

constexpr int kTlsSlotCount = 64;

// Offsets as 32-bit Windows has them; the rest of the page is zero.
struct Teb {
  uint32_t exceptionList;  // 0x00: end of the SEH chain, 0xFFFFFFFF
  uint32_t stackBase;      // 0x04: top of this thread's stack
  uint32_t stackLimit;     // 0x08: its lowest address
  uint32_t subSystemTib, fiberData, arbitraryUserPointer;
  uint32_t self;  // 0x18: the TEB's own linear address
  uint32_t environment;
  uint32_t processId;  // 0x20
  uint32_t threadId;   // 0x24
  uint32_t activeRpcHandle;
  uint32_t threadLocalStorage;  // 0x2C: one block per module with implicit TLS
  uint32_t peb;                 // 0x30
  uint32_t lastError;           // 0x34: GetLastError
  uint8_t unused[0xE10 - 0x38];
  uint32_t tlsSlots[kTlsSlotCount];  // 0xE10: TlsGetValue
};
static_assert(offsetof(Teb, self) == 0x18);
static_assert(offsetof(Teb, threadLocalStorage) == 0x2C);
static_assert(offsetof(Teb, lastError) == 0x34);
static_assert(offsetof(Teb, tlsSlots) == 0xE10);

// This thread's TEB, made and loaded into %fs on first use. The loader serves
// one thread: Windows code runs only on the thread that first asked for it.
Teb& CurrentTeb();

// The implicit-TLS block array %fs:0x2C points at, one entry per module.
constexpr int kTlsModuleCount = 64;
void** TlsBlocks();

}  // namespace quorvel::host::pe32
