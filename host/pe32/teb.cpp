/*
 * Builds one thread environment block for the process and points %fs at it. The first call of
 * CurrentTeb or TlsBlocks does this through the static in Blocks, and later calls return the same
 * memory. %fs is set only for the thread that makes that first call, so it must come before any
 * Windows code runs there.
 */
#include "host/pe32/teb.h"

#include <asm/ldt.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace quorvel::host::pe32 {
namespace {

struct ThreadBlocks {
  Teb teb;
  uint8_t peb[4096];  // zero: the plug-in reads nothing from it
  void* tlsBlocks[kTlsModuleCount];
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "pe32 loader: %s\n", what);
  std::abort();
}

// A data segment whose base is the TEB, loaded into %fs (which 32-bit Linux
// programs leave unused: their own thread pointer is %gs).
void LoadFs(Teb* teb) {
  user_desc desc{};
  // Asks the kernel to pick a free entry; it writes the number back for the selector below.
  desc.entry_number = uint32_t(-1);
  desc.base_addr = uint32_t(reinterpret_cast<uintptr_t>(teb));
  // A limit is the last valid offset, counted in bytes here.
  desc.limit = sizeof(Teb) - 1;
  desc.seg_32bit = 1;
  desc.useable = 1;
  if (syscall(SYS_set_thread_area, &desc) != 0) Fail("set_thread_area failed");
  // Index in the upper bits, privilege level 3 in the low two: entry 12 gives 0x63.
  const uint16_t selector = uint16_t(desc.entry_number << 3 | 3);
  asm volatile("movw %0, %%fs" : : "r"(selector) : "memory");
}

ThreadBlocks* MakeBlocks() {
  // Anonymous pages start zeroed, so fields not set below read as 0.
  void* p = mmap(nullptr, sizeof(ThreadBlocks), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                 -1, 0);
  if (p == MAP_FAILED) Fail("cannot allocate the thread environment block");
  auto* blocks = static_cast<ThreadBlocks*>(p);
  Teb& teb = blocks->teb;
  teb.exceptionList = 0xFFFFFFFF;
  pthread_attr_t attr;
  void* stack = nullptr;
  size_t stackSize = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstack(&attr, &stack, &stackSize);
    pthread_attr_destroy(&attr);
  }
  teb.stackLimit = uint32_t(reinterpret_cast<uintptr_t>(stack));
  // The attribute gives the lowest address, and the stack grows down from the other end.
  teb.stackBase = uint32_t(reinterpret_cast<uintptr_t>(stack) + stackSize);
  teb.self = uint32_t(reinterpret_cast<uintptr_t>(&teb));
  teb.processId = uint32_t(getpid());
  teb.threadId = uint32_t(syscall(SYS_gettid));
  teb.threadLocalStorage = uint32_t(reinterpret_cast<uintptr_t>(blocks->tlsBlocks));
  teb.peb = uint32_t(reinterpret_cast<uintptr_t>(blocks->peb));
  LoadFs(&teb);
  return blocks;
}

ThreadBlocks& Blocks() {
  static ThreadBlocks* blocks = MakeBlocks();
  return *blocks;
}

}  // namespace

Teb& CurrentTeb() { return Blocks().teb; }

void** TlsBlocks() { return Blocks().tlsBlocks; }

}  // namespace quorvel::host::pe32
