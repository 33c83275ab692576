// Which kernels the 32-bit DLL runs under this (emulated) CPU: its own
// selector, called inside a second copy of the DLL, under the cap
// $QUORVEL_CPU puts on it; checked against the same selection code built into
// this program and against the level the test run expects
// ($QUORVEL_EXPECT_LEVEL), so each run of the suite says which level it ran.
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
  const auto supported = CpuLevel(
      host::pe32::CheckedCall(selector, host::pe32::Convention::kCdecl, {}, "SupportedCpuLevel"));
  EXPECT_EQ(CpuLevelName(supported), std::string(CpuLevelName(SupportedCpuLevel())))
      << "the DLL and this program's build of the same selector disagree";
  CpuLevel cap = kHighestCpuLevel;
  const char* capName = std::getenv("QUORVEL_CPU");
  if (capName != nullptr) CpuLevelFromName(capName, &cap);
  const CpuLevel runs = supported < cap ? supported : cap;
  std::printf(
      "quorvel.dll runs its %s kernels here (the CPU offers %s, QUORVEL_CPU %s); "
      "every call into it has the stack at %d mod 16\n",
      CpuLevelName(runs), CpuLevelName(supported), capName != nullptr ? capName : "unset",
      host::pe32::StackOffset());
  if (const char* expected = std::getenv("QUORVEL_EXPECT_LEVEL")) {
    EXPECT_EQ(CpuLevelName(runs), std::string(expected));
  }
}

}  // namespace
}  // namespace quorvel::test
