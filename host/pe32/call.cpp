/*
 * Runs a function through an assembly trampoline that plants known register values, then compares
 * what comes back with what the convention allows. CallForeign fills a CallFrame, the trampoline
 * records the registers after the return, and ValueOrAbort turns a reported violation into a
 * process abort for CheckedCall and the thunks. NativeThunk and AbortingStub write ten-byte code
 * stubs at run time; a native thunk leads back into CallForeign through quorvel_pe32_thunk_entry.
 * The stubs share one current code page, and the calls share the stack offset and the
 * current-frame pointer. AllocateCode must be followed by FinishCode before a stub on that page
 * can run.
 */
#include "host/pe32/call.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>

#define QUORVEL_CRTAPI __attribute__((cdecl, force_align_arg_pointer))

namespace quorvel::host::pe32 {

// What the trampoline reads and writes; offsets are used by the assembly.
struct CallFrame {
  const void* fn;               // 0
  const uint32_t* args;         // 4
  uint32_t words;               // 8
  // The trampoline rounds esp - (64 + 4 * words) down to a multiple of 16 and adds this. With esp
  // 0x1000, 3 words and offset 4: 0xFB4 rounds to 0xFB0, and the call is made at 0xFB4. The 64
  // spare bytes keep the copied arguments clear of the trampoline's own saved registers.
  uint32_t offset;              // 12: stack pointer mod 16 at the call
  CallFrame* outer;             // 16: the call this one is nested in (a callback)
  uint32_t savedEsp;            // 20
  uint32_t espAtCall;           // 24
  uint32_t eax, edx;            // 28, 32
  uint32_t espAfter;            // 36
  uint32_t ebx, esi, edi, ebp;  // 40..52
  uint32_t eflags;              // 56
};
// The assembly uses literal offsets, so a field added, moved or widened here needs the same change
// there. The last field sits at 56 only while the 14 before it take 4 bytes apiece.
static_assert(offsetof(CallFrame, eflags) == 56);

extern "C" {
// After the call returns, the callee may have changed the registers and moved esp, so the
// trampoline finds its frame through this global. It puts `outer` back on exit, which keeps the
// outer call's frame reachable after a nested one. One variable serves the whole process, so calls
// must nest and not overlap.
__attribute__((visibility("hidden"))) CallFrame* quorvel_pe32_current_call = nullptr;
__attribute__((visibility("hidden"))) void quorvel_pe32_trampoline(CallFrame* frame);
}

// Values the callee must hand back in the callee-saved registers (the
// trampoline loads the same numbers).
constexpr uint32_t kEbx = 0xB0B0B0B1, kEsi = 0x5E5E5E51, kEdi = 0xD1D1D1D1, kEbp = 0xEB0EB0E1;

// The trampoline saves the caller's registers, remembers its frame in
// quorvel_pe32_current_call (a stack, so Windows code may call back into code
// that calls it again), copies the arguments onto a stack placed at the
// offset, loads the canaries, calls, and records every register on return
// before it restores its own.
asm(R"(
  .text
  .globl quorvel_pe32_trampoline
  .hidden quorvel_pe32_trampoline
  .type quorvel_pe32_trampoline, @function
quorvel_pe32_trampoline:
  pushl %ebp
  pushl %ebx
  pushl %esi
  pushl %edi
  movl 20(%esp), %eax
  call 1f
1:popl %ecx
  addl $_GLOBAL_OFFSET_TABLE_+(.-1b), %ecx
  movl quorvel_pe32_current_call@GOTOFF(%ecx), %edx
  movl %edx, 16(%eax)
  movl %eax, quorvel_pe32_current_call@GOTOFF(%ecx)
  movl %esp, 20(%eax)
  movl 8(%eax), %ecx
  leal 64(,%ecx,4), %edx
  movl %esp, %edi
  subl %edx, %edi
  andl $-16, %edi
  addl 12(%eax), %edi
  movl %edi, 24(%eax)
  movl 4(%eax), %esi
  cld
  rep movsl
  movl 24(%eax), %esp
  movl $0xB0B0B0B1, %ebx
  movl $0x5E5E5E51, %esi
  movl $0xD1D1D1D1, %edi
  movl $0xEB0EB0E1, %ebp
  call *(%eax)
  call 2f
2:popl %ecx
  addl $_GLOBAL_OFFSET_TABLE_+(.-2b), %ecx
  movl quorvel_pe32_current_call@GOTOFF(%ecx), %ecx
  movl %eax, 28(%ecx)
  movl %edx, 32(%ecx)
  movl %esp, 36(%ecx)
  movl %ebx, 40(%ecx)
  movl %esi, 44(%ecx)
  movl %edi, 48(%ecx)
  movl %ebp, 52(%ecx)
  pushfl
  popl 56(%ecx)
  cld
  movl %ecx, %eax
  movl 16(%eax), %edx
  call 3f
3:popl %ecx
  addl $_GLOBAL_OFFSET_TABLE_+(.-3b), %ecx
  movl %edx, quorvel_pe32_current_call@GOTOFF(%ecx)
  movl 20(%eax), %esp
  popl %edi
  popl %esi
  popl %ebx
  popl %ebp
  ret
  .size quorvel_pe32_trampoline, .-quorvel_pe32_trampoline
)");

namespace {

int ReadStackOffset() {
  const char* env = std::getenv("QUORVEL_PE_STACK");
  const int offset = env != nullptr ? std::atoi(env) : 4;
  // The default of 4 passes this test, so env is not null when the message prints it.
  if (offset < 0 || offset > 12 || offset % 4 != 0) {
    std::fprintf(stderr, "pe32 loader: QUORVEL_PE_STACK must be 0, 4, 8 or 12, not %s\n", env);
    std::exit(2);
  }
  return offset;
}

// The first use reads the environment, even when it comes from SetStackOffset; a bad variable
// therefore ends the program there too.
int& Offset() {
  static int offset = ReadStackOffset();
  return offset;
}

}  // namespace

int StackOffset() { return Offset(); }
// The mask keeps the value a legal offset: 7 becomes 4 and 16 becomes 0.
void SetStackOffset(int offset) { Offset() = offset & 12; }

CallReport CallForeign(const void* fn, Convention convention, const uint32_t* args, int count) {
  CallFrame frame{};
  frame.fn = fn;
  frame.args = args;
  frame.words = uint32_t(count);
  frame.offset = uint32_t(StackOffset());
  quorvel_pe32_trampoline(&frame);

  CallReport report;
  report.value = frame.eax;
  // The return address is already gone when espAfter is taken, so the difference is what the
  // callee removed beyond it: 12 for a stdcall function with 3 arguments, 0 for cdecl.
  report.popped = int32_t(frame.espAfter - frame.espAtCall);
  const int32_t expected = convention == Convention::kStdcall ? 4 * count : 0;
  std::string& v = report.violations;
  if (report.popped != expected) {
    v += "popped " + std::to_string(report.popped) + " bytes of arguments, " +
         (convention == Convention::kStdcall ? "stdcall" : "cdecl") + " with " +
         std::to_string(count) + " arguments pops " + std::to_string(expected) + "; ";
  }
  const struct {
    const char* name;
    uint32_t got, want;
  } saved[] = {{"ebx", frame.ebx, kEbx},
               {"esi", frame.esi, kEsi},
               {"edi", frame.edi, kEdi},
               {"ebp", frame.ebp, kEbp}};
  for (const auto& r : saved) {
    if (r.got != r.want) v += std::string(r.name) + " not preserved; ";
  }
  // 0x400 is the direction flag in eflags. The trampoline stores the flags first and then clears
  // it, because compiled code here expects string instructions to run forwards.
  if (frame.eflags & 0x400) v += "returned with the direction flag set; ";
  return report;
}

namespace {

uint32_t ValueOrAbort(const CallReport& r, const char* what) {
  if (!r.violations.empty()) {
    std::fprintf(stderr, "pe32 loader: %s broke its calling convention: %s\n", what,
                 r.violations.c_str());
    std::abort();
  }
  return r.value;
}

}  // namespace

uint32_t CheckedCall(const void* fn, Convention convention, std::initializer_list<uint32_t> args,
                     const char* what) {
  return ValueOrAbort(CallForeign(fn, convention, args.begin(), int(args.size())), what);
}

namespace {

// Executable memory for generated code, one page at a time, written while
// writable and then made read-and-execute.
uint8_t* AllocateCode(size_t bytes) {
  static uint8_t* page = nullptr;
  static size_t used = 4096;
  if (used + bytes > 4096) {
    void* p = mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
      std::fprintf(stderr, "pe32 loader: cannot allocate code\n");
      std::abort();
    }
    page = static_cast<uint8_t*>(p);
    used = 0;
  }
  mprotect(page, 4096, PROT_READ | PROT_WRITE);
  uint8_t* code = page + used;
  used += (bytes + 15) & ~size_t(15);
  return code;
}

// Rounding down to the page start is enough because AllocateCode does not let a block cross a
// page.
void FinishCode(uint8_t* code) {
  const uintptr_t page = reinterpret_cast<uintptr_t>(code) & ~uintptr_t(4095);
  mprotect(reinterpret_cast<void*>(page), 4096, PROT_READ | PROT_EXEC);
}

void Put32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); }

// Displacement for a 32-bit call or jmp, counted from the end of that instruction. It wraps for a
// target at a lower address: next 0x1000 and target 0x0F00 give 0xFFFFFF00.
uint32_t Relative(const uint8_t* next, const void* target) {
  return uint32_t(reinterpret_cast<uintptr_t>(target) - reinterpret_cast<uintptr_t>(next));
}

}  // namespace

// The generated code holds this object's address as an immediate, so it must stay where it is for
// as long as the thunk exists.
struct Thunk {
  const void* fn;
  int words;
  Convention convention;
  char what[48];
};

extern "C" {
__attribute__((visibility("hidden"), used)) uint32_t QUORVEL_CRTAPI
quorvel_pe32_thunk_call(const Thunk* t, const uint32_t* args) {
  return ValueOrAbort(CallForeign(t->fn, t->convention, args, t->words), t->what);
}

// On entry the return address is at esp and the arguments start at esp + 4. The 4 bytes of padding
// and two pushes bring esp back to a multiple of 16 for the inner call, given a caller that was
// aligned; the final 12 removes all three words.
__attribute__((visibility("hidden"))) void quorvel_pe32_thunk_entry();

[[noreturn]] __attribute__((visibility("hidden"), used)) void QUORVEL_CRTAPI
quorvel_pe32_unknown_import(const char* name) {
  std::fprintf(stderr, "pe32 loader: the DLL called %s, which this loader does not implement\n",
               name);
  std::abort();
}
}

// Entered from a thunk with eax = its Thunk and the caller's arguments above
// the return address; returns eax to the caller, cdecl.
asm(R"(
  .text
  .globl quorvel_pe32_thunk_entry
  .hidden quorvel_pe32_thunk_entry
  .type quorvel_pe32_thunk_entry, @function
quorvel_pe32_thunk_entry:
  subl $4, %esp
  leal 8(%esp), %edx
  pushl %edx
  pushl %eax
  call quorvel_pe32_thunk_call
  addl $12, %esp
  ret
  .size quorvel_pe32_thunk_entry, .-quorvel_pe32_thunk_entry
)");

void* NativeThunk(const void* fn, int argumentWords, Convention convention) {
  static std::map<std::tuple<const void*, int, Convention>, void*> made;
  // A new key yields a null entry, and filling it through the reference makes later requests
  // return the same code.
  void*& thunk = made[{fn, argumentWords, convention}];
  if (thunk != nullptr) return thunk;
  auto* info = new Thunk{fn, argumentWords, convention, {}};
  std::snprintf(info->what, sizeof info->what, "the function at %p", fn);
  uint8_t* code = AllocateCode(10);
  code[0] = 0xB8;  // mov $info, %eax
  Put32(code + 1, uint32_t(reinterpret_cast<uintptr_t>(info)));
  // A jmp adds no return address, so the entry code sees the stack as the caller left it and its
  // ret goes straight to that caller.
  code[5] = 0xE9;  // jmp quorvel_pe32_thunk_entry
  Put32(code + 6, Relative(code + 10, reinterpret_cast<void*>(&quorvel_pe32_thunk_entry)));
  FinishCode(code);
  return thunk = code;
}

void* AbortingStub(const std::string& name) {
  // The stub embeds this pointer, so the text is copied and kept; `name` may be gone when the stub
  // runs.
  const char* text = strdup(name.c_str());
  uint8_t* code = AllocateCode(10);
  code[0] = 0x68;  // push $text
  Put32(code + 1, uint32_t(reinterpret_cast<uintptr_t>(text)));
  // A call, not a jmp: it pushes the return address that places the text where a cdecl function
  // looks for its first argument. The target does not return, so no code follows.
  code[5] = 0xE8;  // call quorvel_pe32_unknown_import
  Put32(code + 6, Relative(code + 10, reinterpret_cast<void*>(&quorvel_pe32_unknown_import)));
  FinishCode(code);
  return code;
}

}  // namespace quorvel::host::pe32
