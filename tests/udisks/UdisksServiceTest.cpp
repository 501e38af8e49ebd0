// The volume service over a udisks2 of its own on a private system bus
// (udisks2_mock.py, started by run.sh): sticks nobody has mounted get a
// letter with their label, and a save to one mounts it without prompting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Drives.h"
#include "platform/File.h"
#include "platform/drives/DriveLetters.h"
#include "platform/linux/SystemVolumes.h"
#include "platform/linux/UdisksService.h"

namespace {

namespace fs = std::filesystem;
using platform::sys::VolumeService;

const VolumeService& Service() {
  return platform::sys::UdisksVolumeService();
}

class UdisksTest : public ::testing::Test {
 protected:
  UdisksTest() { platform::sys::g_volumeService = &Service(); }
  ~UdisksTest() override { platform::sys::g_volumeService = nullptr; }
};

TEST_F(UdisksTest, KnowsTheRemovableFileSystemsAndWhetherTheyAreMounted) {
  const auto volumes = Service().RemovableVolumes();
  ASSERT_EQ(volumes.size(), 2u) << "the internal disk is no stick";
  const auto find = [&](const std::string& device) {
    return *std::find_if(volumes.begin(), volumes.end(),
                         [&](const auto& v) { return v.device == device; });
  };
  EXPECT_EQ(find("/dev/sdx1").label, "LOGGER");
  EXPECT_FALSE(find("/dev/sdx1").mounted);
  EXPECT_EQ(find("/dev/sdx1").fsType, "vfat");
  EXPECT_TRUE(find("/dev/sdy1").mounted);
  EXPECT_EQ(Service().Label("/dev/sdz2"), "SYSTEM");
  EXPECT_EQ(Service().Label("/dev/none"), "");
  // What tells the stick from any other, in every process.
  EXPECT_EQ(Service().Uuid("/dev/sdx1"), "1A2B-3C4D");
  EXPECT_EQ(Service().Size("/dev/sdx1"), 64u * 1024 * 1024);
  EXPECT_EQ(Service().Uuid("/dev/none"), "");
}

// The unmounted stick is a drive of the machine; saving to it mounts it
// with no prompt and writes the slot file there.
TEST_F(UdisksTest, SaveToAStickNobodyMountedMountsItWithoutAsking) {
  const char* mountRoot = std::getenv("RAVIK_MOCK_MOUNT_ROOT");
  ASSERT_NE(mountRoot, nullptr);
  const bool refuse = std::getenv("RAVIK_MOCK_REFUSE") != nullptr;
  const auto drives = platform::drives::ListDrives(platform::sys::SystemVolumeSource());
  const auto logger = std::find_if(drives.begin(), drives.end(),
                                   [](const auto& d) { return d.mount.source == "/dev/sdx1"; });
  ASSERT_NE(logger, drives.end());
  const std::string root{logger->letter, ':'};
  EXPECT_EQ(GetDriveTypeA(root.c_str()), DRIVE_REMOVABLE);
  EXPECT_EQ(QueryVolumeLabel(root.c_str()), "LOGGER");

  CFile file;
  CFileException error;
  const std::string path = root + "\\Config1.ini";
  if (refuse) {
    EXPECT_FALSE(file.Open(path.c_str(), CFile::kSaveFlags, &error));
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);
    EXPECT_FALSE(fs::exists(fs::path(mountRoot) / "LOGGER"));
    return;
  }
  ASSERT_TRUE(file.Open(path.c_str(), CFile::kSaveFlags, &error)) << error.what();
  file.Write("0123456789012345678", 19);
  file.Close();
  const fs::path folder = fs::path(mountRoot) / "LOGGER";
  EXPECT_EQ(fs::file_size(folder / "Config1.ini"), 19u);
  std::ifstream options(folder / "options.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(options), {}),
            "[('auth.no_user_interaction', True)]");
}

}  // namespace
