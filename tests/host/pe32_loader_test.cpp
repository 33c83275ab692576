// The PE32 loader against a probe DLL of our own (pe32_probe.cpp), built by
// the 32-bit Windows toolchain and found in $QUORVEL_PE_PROBES.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/pe32/call.h"
#include "host/pe32/image.h"
#include "host/pe32/teb.h"

namespace quorvel::host::pe32 {
namespace {

// Falls back to the current directory when the variable is unset.
std::string ProbePath(const char* file) {
  const char* dir = std::getenv("QUORVEL_PE_PROBES");
  return std::string(dir != nullptr ? dir : ".") + "/" + file;
}

// Loads a new copy on each call. A failure is recorded with EXPECT because ASSERT cannot be used
// in a function that returns a value, so callers must check for null themselves before using the
// image.
std::unique_ptr<Image> LoadProbe() {
  std::string error;
  auto image = Image::Load(ProbePath("pe32_probe.dll"), &error);
  EXPECT_NE(image, nullptr) << error;
  return image;
}

// Calls export `name` and fails the test if it broke its convention.
uint32_t Call(const Image& image, const char* name, std::initializer_list<uint32_t> args = {},
              Convention convention = Convention::kCdecl) {
  const void* fn = image.Export(name);
  EXPECT_NE(fn, nullptr) << name;
  // The missing export has already failed the test; returning here keeps a null address from being
  // called.
  if (fn == nullptr) return 0;
  const CallReport r = CallForeign(fn, convention, args.begin(), int(args.size()));
  EXPECT_EQ(r.violations, "") << name;
  return r.value;
}

// The DLL takes 32-bit addresses, so this is right only for objects below 4 GiB.
uint32_t Address(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

class Pe32Loader : public ::testing::Test {
 protected:
  // The offset outlives a test, and some tests change it. Setting it here makes each one start
  // with the stack at 4 mod 16, whatever ran before.
  void SetUp() override { SetStackOffset(4); }
};

TEST_F(Pe32Loader, RunsTlsCallbacksBeforeDllMain) {
  auto probe = LoadProbe();
  ASSERT_NE(probe, nullptr);
  // The probe records T in its TLS callback and D in DllMain. The lower-case detach letters must
  // not appear while it is loaded. The text lies in the DLL's own memory, so `probe` has to stay
  // alive during the comparison.
  EXPECT_STREQ(reinterpret_cast<const char*>(Call(*probe, "ProbeEvents")), "TD");
}

// The first copy sits at its preferred base; a second one cannot, and works
// only if every relocated word (code and data) was adjusted.
TEST_F(Pe32Loader, RelocatesACopyThatCannotHaveItsPreferredBase) {
  // The order matters, and both must stay loaded: the first copy occupies the preferred base and
  // so forces the second elsewhere.
  auto first = LoadProbe();
  auto second = LoadProbe();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->Base(), first->PreferredBase());
  EXPECT_NE(second->Base(), second->PreferredBase());
  for (const Image* image : {first.get(), second.get()}) {
    // This address comes from an operand in code, the one from ProbeDataPointer from a word in
    // .data. They agree only if both kinds were relocated, and reading 7 there shows that they
    // lead to the right variable.
    const uint32_t address = Call(*image, "ProbeDataAddress");
    EXPECT_TRUE(image->Contains(address));
    EXPECT_EQ(Call(*image, "ProbeDataPointer"), address);
    EXPECT_EQ(*reinterpret_cast<const int*>(uintptr_t(address)), 7);
    EXPECT_EQ(Call(*image, "ProbeAdd", {40, 2}), 42u);
  }
  EXPECT_NE(Call(*first, "ProbeDataAddress"), Call(*second, "ProbeDataAddress"));
}

TEST_F(Pe32Loader, SystemFunctionsAnswerAsWindowsDoes) {
  auto probe = LoadProbe();
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(Call(*probe, "ProbeLastError", {1234}), 1234u);
  EXPECT_EQ(CurrentTeb().lastError, 1234u);  // kept in the thread's TEB
  // The image's base serves as its module handle.
  EXPECT_EQ(Call(*probe, "ProbeModules", {uint32_t(probe->Base())}), 1u);
  // ProbeModules loads and frees the DLL by name once, so the count must be back at 1.
  EXPECT_EQ(probe->references, 1);
  EXPECT_EQ(Call(*probe, "ProbeCriticalSection"), 1u);
  // Code is execute-read, data read-write, and a read-only page can be made
  // writable and back.
  EXPECT_EQ(Call(*probe, "ProbeProtection", {Address(probe->Export("ProbeAdd"))}), 0x20u);
  // 0x04 is PAGE_READWRITE. ProbeProtection returns 0 if any step fails, so a match also proves
  // the change to writable and back.
  EXPECT_EQ(Call(*probe, "ProbeProtection", {Call(*probe, "ProbeDataAddress")}), 0x04u);
  EXPECT_EQ(Call(*probe, "ProbeProtection", {Call(*probe, "ProbeEvents")}), 0x04u);
  // The base is where the image's headers lie, and their page is read-only, 0x02.
  const uint32_t header = uint32_t(probe->Base());
  EXPECT_EQ(Call(*probe, "ProbeProtection", {header}), 0x02u);
  // Set after the DLL was loaded, so its getenv must see later changes to the environment.
  setenv("QUORVEL_PROBE_VARIABLE", "value from the process", 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(
                   Call(*probe, "ProbeGetenv", {Address("QUORVEL_PROBE_VARIABLE")})),
               "value from the process");
  EXPECT_EQ(Call(*probe, "ProbeGetenv", {Address("QUORVEL_NOT_SET_ANYWHERE")}), 0u);
}

TEST_F(Pe32Loader, PutsTheStackAtEachOffset) {
  auto probe = LoadProbe();
  ASSERT_NE(probe, nullptr);
  for (int offset : {0, 4, 8, 12}) {
    SetStackOffset(offset);
    // Three arguments take 12 bytes and none take 0, yet the stack must land at the same offset:
    // the padding has to depend on the argument count.
    EXPECT_EQ(Call(*probe, "ProbeStackAtCall", {1, 2, 3}) % 16, uint32_t(offset));
    EXPECT_EQ(Call(*probe, "ProbeStackAtCall") % 16, uint32_t(offset));
  }
  // At 0 mod 16 the store works: the return address takes 4 bytes and the probe 28 more, 32 in
  // all, so its target is aligned again.
  SetStackOffset(0);
  Call(*probe, "ProbeAlignedStore");
}

// The emulator faults on an aligned SSE store to a misaligned stack, as the
// processor does: code that assumes more than 4 bytes of alignment is caught.
TEST_F(Pe32Loader, MisalignedStackFaultsCodeThatAssumesAlignment) {
  auto probe = LoadProbe();
  ASSERT_NE(probe, nullptr);
  for (int offset : {4, 8, 12}) {
    SetStackOffset(offset);
    // Runs the call in a child process, so the fault ends the child and not the test program.
    EXPECT_EXIT(Call(*probe, "ProbeAlignedStore"), ::testing::KilledBySignal(SIGSEGV), "")
        << "stack at " << offset << " mod 16";
  }
}

TEST_F(Pe32Loader, DetectsABrokenCallingConvention) {
  auto probe = LoadProbe();
  ASSERT_NE(probe, nullptr);
  // Goes to CallForeign directly, because Call would fail the test on the very violations wanted
  // here.
  auto report = [&](const char* name, Convention c, std::initializer_list<uint32_t> args) {
    return CallForeign(probe->Export(name), c, args.begin(), int(args.size()));
  };
  EXPECT_EQ(report("ProbeStdcallAdd", Convention::kStdcall, {2, 3}).violations, "");
  EXPECT_EQ(report("ProbeStdcallAdd", Convention::kStdcall, {2, 3}).value, 5u);
  // A stdcall function pops its own two 4-byte arguments, 8 bytes, where a cdecl caller expects
  // none to be popped.
  EXPECT_EQ(report("ProbeStdcallAdd", Convention::kCdecl, {2, 3}).popped, 8);
  EXPECT_NE(report("ProbeStdcallAdd", Convention::kCdecl, {2, 3}).violations, "");
  EXPECT_NE(report("ProbeAdd", Convention::kStdcall, {2, 3}).violations, "");
  // A function must preserve ebx for its caller and return with the direction flag clear; each of
  // these two probes breaks one of those rules.
  EXPECT_NE(report("ProbeClobbersEbx", Convention::kCdecl, {}).violations.find("ebx"),
            std::string::npos);
  EXPECT_NE(report("ProbeLeavesDirectionSet", Convention::kCdecl, {}).violations.find("direction"),
            std::string::npos);
  EXPECT_DEATH(CheckedCall(probe->Export("ProbeStdcallAdd"), Convention::kCdecl, {2, 3}, "probe"),
               "probe broke its calling convention: popped 8 bytes");
}

// The load itself succeeds with the unknown function import; only calling it aborts, with the DLL
// and function named.
TEST_F(Pe32Loader, AnUnknownImportAbortsWithItsName) {
  auto probe = LoadProbe();
  ASSERT_NE(probe, nullptr);
  EXPECT_DEATH(Call(*probe, "ProbeUnknownImport"), "KERNEL32.dll!Beep");
}

// Unlike a function, imported data is read without a call that could be stopped, so it has to be
// refused at load time.
TEST_F(Pe32Loader, AnUnboundDataImportFailsTheLoad) {
  std::string error;
  EXPECT_EQ(Image::Load(ProbePath("pe32_probe_data.dll"), &error), nullptr);
  EXPECT_NE(error.find("msvcrt.dll!_acmdln"), std::string::npos) << error;
}

TEST_F(Pe32Loader, RefusesWhatIsNotAPe32Dll) {
  std::string error;
  EXPECT_EQ(Image::Load("/proc/self/exe", &error), nullptr);  // an ELF program
  EXPECT_NE(error.find("MZ"), std::string::npos) << error;
  EXPECT_EQ(Image::Load(ProbePath("no-such.dll"), &error), nullptr);
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

}  // namespace
}  // namespace quorvel::host::pe32
