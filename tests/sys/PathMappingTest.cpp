#include "platform/drives/PathMapping.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/testing/FakeVolumes.h"

namespace {

using platform::drives::MapWindowsPath;
using platform::seam::FakeVolumeSource;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(PathMapping, WindowsPathsOntoMountPoints) {
  // C: is /, D: and E: two sticks; the working directory is on E:.
  const FakeVolumeSource volumes(
      {{.mountPoint = "/", .source = "/dev/sda1"},
       {.mountPoint = "/media/a", .fsType = "vfat", .source = "/dev/sdb1", .removable = true},
       {.mountPoint = "/media/b", .fsType = "vfat", .source = "/dev/sdc1", .removable = true}},
      "/media/b/sub/dir");
  struct Case {
    std::string windows;
    std::string posix;  // empty: fails
    int error = 0;
  };
  const Case cases[] = {
      {"E:\\Config1.ini", "/media/b/Config1.ini"},
      {"e:\\Config1.ini", "/media/b/Config1.ini"},
      {"E:/Config1.ini", "/media/b/Config1.ini"},
      {"E:Config1.ini", "/media/b/Config1.ini"},
      {"D:\\Config2.ini", "/media/a/Config2.ini"},
      {"C:\\Config1.ini", "/Config1.ini"},
      {"E:\\dir\\.\\x\\..\\\\Config1.ini", "/media/b/dir/Config1.ini"},
      {"E:\\..\\..\\Config1.ini", "/media/b/Config1.ini"},  // never above the drive's root
      // Without a letter no volume is meant, not even the working folder's.
      {"\\Config3.ini", "", ENOENT},
      {"Config1.ini", "", ENOENT},
      {"..\\..\\..\\Config1.ini", "", ENOENT},
      {"E:\\" + std::string(256, 'a'), "/media/b/" + std::string(256, 'a')},  // 259 characters
      {"E:\\" + Repeat("ä", 256), "/media/b/" + Repeat("ä", 256)},  // counted as characters
      {"E:\\" + std::string(257, 'a'), "", ENAMETOOLONG},           // 260
      {"E:\\" + std::string(200, 'a') + "\\" + std::string(56, 'b'), "", ENAMETOOLONG},
      {":\\Config1.ini", "", EINVAL},
      {"EE:\\Config1.ini", "", EINVAL},
      {"1:\\Config1.ini", "", EINVAL},
      {"E:\\Con?fig1.ini", "", EINVAL},
      {"\\\\server\\share\\Config1.ini", "", EINVAL},
      {"F:\\Config1.ini", "", ENOENT},  // a letter without a volume
      {"A:\\Config1.ini", "", ENOENT},
      {"", "", ENOENT},
  };
  for (const Case& c : cases) {
    const platform::drives::MappedPath mapped = MapWindowsPath(c.windows, volumes);
    EXPECT_EQ(mapped.path, c.posix) << c.windows;
    if (!c.posix.empty()) {
      EXPECT_TRUE(c.posix.rfind(mapped.root, 0) == 0) << c.windows;
    }
    EXPECT_EQ(mapped.error, c.error) << c.windows;
  }
}

// A folder of this machine named to the layer: the drive of the deepest
// mount point that holds it, and only a path a Windows path can spell.
TEST(PathMapping, LocalPathsBackToWindowsPaths) {
  using platform::drives::DriveRoot;
  using platform::drives::WindowsPathOf;
  const std::vector<DriveRoot> drives = {
      {'C', "/"}, {'D', "/media/a"}, {'E', "/media/a/inner"}, {'F', ""}};
  struct Case {
    std::string local;
    std::string windows;  // empty: fails
    int error = 0;
  };
  const Case cases[] = {
      {"/media/a", "D:\\"},           {"/media/a/", "D:\\"},
      {"/media/a/x//y", "D:\\x\\y"},  {"/media/a/inner/Config1.ini", "E:\\Config1.ini"},
      {"/media/ab", "C:\\media\\ab"}, {"/", "C:\\"},
      {"relative", "", EINVAL},       {"/media/a/../etc", "", EINVAL},
      {"/media/a/./x", "", EINVAL},   {"/media/a/b\\c", "", EINVAL},
      {"/media/a/what?", "", EINVAL}, {"/media/a/" + Repeat("x", 257), "", ENAMETOOLONG},
  };
  for (const Case& c : cases) {
    const platform::drives::MappedPath mapped = WindowsPathOf(c.local, drives, false);
    EXPECT_EQ(mapped.path, c.windows) << c.local;
    EXPECT_EQ(mapped.error, c.error) << c.local;
  }
  EXPECT_EQ(WindowsPathOf("/srv", {{'D', "/media/a"}}, false).error, ENOENT);
  EXPECT_EQ(WindowsPathOf("c:\\Users\\X", {{'C', "C:\\"}, {'D', "c:/users"}}, true).path, "D:\\X")
      << "Windows names compare without regard to case";
}

}  // namespace
