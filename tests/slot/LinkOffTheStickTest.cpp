// ravik1-slot over a slot file that links to a file of this machine: it
// neither writes nor reads through it, as the window does not.
#include <gmock/gmock.h>

#include "tests/slot/SlotToolFixture.h"

namespace slottest {
namespace {

#ifndef _WIN32
TEST_F(SlotToolTest, SlotFileLinkingOffTheStickIsNeitherWrittenNorRead) {
  const fs::path victim = root / "victim";
  WriteFile(victim, kPlayLog);
  fs::create_symlink(victim, Slot('E', 1));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"write", "E:", "--slot", "1"},
        {"copy", "D:", "E:"},
        {"show", "E:"},
        {"show", Slot('E', 1).string()},
        {"check", Slot('E', 1).string()}}) {
    if (args[0] == "copy") WriteFile(Slot('D', 1), kDefaults);
    const RunResult result = RunTool(args);
    EXPECT_EQ(result.status, 1) << args[0] << ": " << result.out << result.err;
    EXPECT_THAT(result.out + result.err, ::testing::Not(::testing::HasSubstr("LOG.TXT")))
        << args[0];
    EXPECT_EQ(ReadFile(victim), kPlayLog) << args[0];
  }
}
#endif

}  // namespace
}  // namespace slottest
