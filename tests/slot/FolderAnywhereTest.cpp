// ravik1-slot over folders no drive letter reaches: a folder is a target
// wherever it lies, on whatever is mounted there.
#ifndef _WIN32
#include <sys/mount.h>
#endif

#include <gtest/gtest.h>

#include "tests/slot/SlotToolFixture.h"
#ifndef _WIN32
#include "tests/sys/MountNamespace.h"
#endif

namespace slottest {
namespace {

#ifndef _WIN32
// Writes, shows and copies with --exact in folder, as a person would; 0
// when each did what it says, else the step that failed.
int UseFolder(const fs::path& folder, const fs::path& source) {
  const std::string target = folder.string();
  if (RunTool({"write", target, "--slot", "1"}).status != 0) return 1;
  if (ReadFile(folder / "Config1.ini") != kDefaults) return 2;
  const RunResult shown = RunTool({"show", target + "/Config1.ini"});
  if (shown.status != 0 || shown.out.find("Aufnahme (Record)") == std::string::npos) return 3;
  WriteFile(folder / "Config2.ini", kDefaults);
  WriteFile(source / "Config1.ini", kPlayLog);
  if (RunTool({"copy", "--exact", source.string(), target}).status != 0) return 4;
  if (ReadFile(folder / "Config1.ini") != kPlayLog || fs::exists(folder / "Config2.ini")) return 5;
  return 0;
}

// Here the mount table has the two sticks and no root file system, as in
// a chroot: a folder beside them is still a folder.
TEST_F(SlotToolTest, FolderOnNoDriveIsATarget) {
  const fs::path plain = root / "plain";
  const fs::path from = root / "from";
  fs::create_directories(plain);
  fs::create_directories(from);
  EXPECT_EQ(UseFolder(plain, from), 0);
}

// A tmpfs as /tmp is on many systems, and a bind mount: each mounted in a
// mount namespace of a child process, with no drive letter for either.
TEST_F(SlotToolTest, FolderOnAMountWithoutALetterIsATarget) {
  const fs::path tmpfs = root / "tmpfs", bound = root / "bound", plain = root / "plain";
  for (const fs::path& folder : {tmpfs, bound, plain}) fs::create_directories(folder);
  const int status = systest::InMountNamespace([&] {
    if (::mount("slots", tmpfs.c_str(), "tmpfs", 0, "size=64k") != 0 ||
        ::mount(plain.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      return systest::kNoNamespace;
    }
    // The sticks' files are the source: another mount than the target's.
    if (const int failed = UseFolder(tmpfs, root / "d")) return failed;
    fs::remove(root / "d" / "Config1.ini");
    if (const int failed = UseFolder(bound, root / "d")) return 10 + failed;
    return ReadFile(plain / "Config1.ini") == kPlayLog ? 0 : 20;
  });
  if (status == systest::kNoNamespace) GTEST_SKIP() << "no user and mount namespaces here";
  EXPECT_EQ(status, 0)
      << "tmpfs, bind mount +10: 1 write, 2 its bytes, 3 show, 4 copy --exact, 5 its result; "
         "20: the bind mount's folder does not hold the copy";
}
#endif

}  // namespace
}  // namespace slottest
