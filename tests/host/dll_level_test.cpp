// Which kernels the 32-bit DLL runs under this (emulated) CPU: its own
// selector, called inside a second copy of the DLL, checked against the same
// selection code built into this program and against the level the test run
// expects ($QUORVEL_EXPECT_LEVEL), so each run of the suite says which level
// it exercised.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "chroma/dispatch.h"
#include "host/pe32/call.h"
#include "host/pe32/image.h"
#include "host/plugin_host.h"

namespace quorvel::test {
namespace {

TEST(Dll, SaysWhichKernelLevelItRuns) {
  std::string error;
  auto dll = host::pe32::Image::Load(host::PluginPathFromEnvironment(QUORVEL_PLUGIN_PATH), &error);
  ASSERT_NE(dll, nullptr) << error;
  const void* selector = dll->Symbol("__ZN7quorvel17SupportedCpuLevelEv");
  ASSERT_NE(selector, nullptr) << "the DLL keeps no symbol for its level selector";
  const auto level = CpuLevel(
      host::pe32::CheckedCall(selector, host::pe32::Convention::kCdecl, {}, "SupportedCpuLevel"));
  std::printf(
      "quorvel.dll runs its %s kernels here; every call into it has the stack at %d mod 16\n",
      CpuLevelName(level), host::pe32::StackOffset());
  EXPECT_EQ(CpuLevelName(level), std::string(CpuLevelName(SupportedCpuLevel())))
      << "the DLL and this program's build of the same selector disagree";
  if (const char* expected = std::getenv("QUORVEL_EXPECT_LEVEL")) {
    EXPECT_EQ(CpuLevelName(level), std::string(expected));
  }
}

}  // namespace
}  // namespace quorvel::test
