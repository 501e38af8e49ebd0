// ravik1-slot over a slot file that links to a file of this machine: it
// neither writes nor reads through it, as the window does not.
#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gmock/gmock.h>

#include <functional>
#include <utility>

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

// Another user's link planted in a folder anyone may write to (sticky, as
// /tmp is) leads to a file of the one running the tool, on the same
// volume: the tool neither writes nor reads through it, root included,
// and says why.
TEST_F(SlotToolTest, AnotherUsersLinkInASharedFolderIsNeitherWrittenNorRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "links of other users need root to be made";
  const fs::path pub = fs::path(Folder('E')) / "pub";
  const fs::path victim = fs::path(Folder('E')) / "bashrc";
  fs::create_directory(pub);
  ASSERT_EQ(::chmod(pub.c_str(), 01777), 0);
  WriteFile(victim, kPlayLog);
  fs::create_symlink(victim, pub / "Config1.ini");
  ASSERT_EQ(::lchown((pub / "Config1.ini").c_str(), 4242, 4242), 0);
  WriteFile(Slot('D', 1), kDefaults);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"write", pub.string(), "--slot", "1"},
        {"copy", "D:", pub.string()},
        {"show", pub.string()},
        {"show", (pub / "Config1.ini").string()},
        {"check", pub.string()}}) {
    const RunResult result = RunTool(args);
    EXPECT_EQ(result.status, 1) << args[0] << ": " << result.out << result.err;
    EXPECT_THAT(result.out + result.err, ::testing::HasSubstr("gehört einem anderen Benutzer"))
        << args[0];
    EXPECT_THAT(result.out + result.err, ::testing::Not(::testing::HasSubstr("LOG.TXT")))
        << args[0];
    EXPECT_EQ(ReadFile(victim), kPlayLog) << args[0];
  }
}

// copy --exact removes only slot files: a link or a FIFO with a slot's
// name stays, on a drive and in a folder, and the tool says why.
TEST_F(SlotToolTest, CopyExactLeavesALinkAndAFifoNamedLikeASlot) {
  WriteFile(Slot('D', 1), kPlayLog);
  const fs::path victim = root / "victim";
  WriteFile(victim, kDefaults);
  const std::pair<const char*, std::function<void()>> kinds[] = {
      {"link", [&] { fs::create_symlink(victim, Slot('E', 2)); }},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(Slot('E', 2).c_str(), 0644), 0); }},
  };
  for (const auto& [kind, place] : kinds) {
    for (const std::string& target : {std::string("E:"), Folder('E')}) {
      SCOPED_TRACE(std::string(kind) + " in " + target);
      fs::remove(Slot('E', 2));
      place();
      ::alarm(10);  // a FIFO opened to be read or held would hang here
      const RunResult result = RunTool({"copy", "--exact", "D:", target});
      ::alarm(0);
      EXPECT_EQ(result.status, 1);
      EXPECT_THAT(result.out, ::testing::HasSubstr("Config2.ini: Entfernen fehlgeschlagen"));
      EXPECT_THAT(result.err, ::testing::HasSubstr("Es ist keine gewöhnliche Datei."));
      const fs::file_type left = fs::symlink_status(Slot('E', 2)).type();
      EXPECT_EQ(left, kind == std::string("link") ? fs::file_type::symlink : fs::file_type::fifo);
      EXPECT_EQ(ReadFile(victim), kDefaults);
    }
  }
}
#endif

}  // namespace
}  // namespace slottest
