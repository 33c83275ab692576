// Calls from this 32-bit Linux program into Windows code, through a
// trampoline that puts the stack where the test asks and checks the calling
// convention on the way back.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace quorvel::host::pe32 {

enum class Convention { kCdecl, kStdcall };

// 32-bit Windows promises only 4-byte stack alignment at a call: the stack
// pointer at the call instruction (arguments pushed, return address not yet)
// is made `offset` mod 16, offset 0, 4, 8 or 12. Read once from
// $QUORVEL_PE_STACK (default 4); tests of the loader set it themselves.
int StackOffset();
void SetStackOffset(int offset);

struct CallReport {
  uint32_t value = 0;      // eax
  int32_t popped = 0;      // bytes the callee took off the stack
  std::string violations;  // empty when the callee kept the convention
};

// Calls `fn` with 32-bit arguments at the current stack offset and reports
// how it returned: cdecl pops nothing, stdcall pops its arguments, and
// either keeps ebx, esi, edi and ebp and returns with the direction flag clear.
CallReport CallForeign(const void* fn, Convention convention, const uint32_t* args, int count);

// The same, but a broken convention ends the program with a message naming
// `what`: nothing after such a call could be trusted.
uint32_t CheckedCall(const void* fn, Convention convention, std::initializer_list<uint32_t> args,
                     const char* what);

// A function this program can call with its own ABI (cdecl, 16-byte stack)
// that calls `fn` through CheckedCall with `argumentWords` arguments. Made
// once per (fn, words, convention) and kept for the life of the process.
void* NativeThunk(const void* fn, int argumentWords, Convention convention);

// Code for an import this loader does not implement: prints `name` and
// aborts when called. Kept for the life of the process.
void* AbortingStub(const std::string& name);

}  // namespace quorvel::host::pe32
