// ravik1-slot run in-process through RunSlotTool over fake sticks that are
// temporary folders: D: a removable stick labelled "STICK", E: one without
// a label.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ui/MainWindowFixture.h"
#include "tools/slot/SlotTool.h"

namespace slottest {

namespace fs = std::filesystem;
using uitest::Bytes;
using uitest::ReadFile;
using uitest::WriteFile;

struct RunResult {
  int status;
  std::string out, err;
};

inline RunResult RunTool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = slot::RunSlotTool(args, out, err);
  return {status, out.str(), err.str()};
}

// The worked records: the window's defaults, play LOG.TXT five times at
// 115,200 baud, and 19,200 baud 7E2 set on the logger, no name, endless.
inline const Bytes kDefaults = {0x00, 0x60, 0x06, 0x00, 0x00, 0x03, 'P', 'L', 'A', 'Y',
                                'F',  'I',  'L',  'E',  '.',  'T',  'X', 'T', 0x01};
inline const Bytes kPlayLog = {0x04, 0x80, 0x06, 0x00, 0x00, 0x04, 'L',  'O',  'G', '.',
                               'T',  'X',  'T',  0x01, 0x01, 0x01, 0x01, 0x01, 0x05};
inline const Bytes kDeviceBaudEndless = {0x00, 0xC0, 0x04, 0x08, 0x20, 0x44, 0x01, 0x01, 0x01, 0x01,
                                         0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF};

class SlotToolTest : public ::testing::Test {
 public:
  SlotToolTest() {
    std::string pattern = (fs::temp_directory_path() / "ravik-slot-XXXXXX").string();
    if (!uitest::MakeTempFolder(pattern.data())) throw std::runtime_error("no temporary folder");
    root = pattern;
    fs::create_directories(root / "d");
    fs::create_directories(root / "e");
    std::vector<platform::seam::FakeVolume> sticks = {
        {(root / "d").string(), "vfat", "/dev/sdb1", true, "STICK"},
        {(root / "e").string(), "vfat", "/dev/sdc1", true, ""},
    };
    std::string workingDirectory = (root / "d").string();
#ifdef _WIN32
    for (auto& stick : sticks) stick.mountPoint = uitest::AsVolumePath(stick.mountPoint);
    workingDirectory = uitest::AsVolumePath(workingDirectory);
#endif
    source.Remount(sticks, workingDirectory);
    useSource.emplace(source);
  }
  ~SlotToolTest() override {
    useSource.reset();
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(root, ignored)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(root, ignored);
  }

  fs::path Slot(char drive, int slot) const {
    return root / std::string(1, static_cast<char>(drive - 'D' + 'd')) /
           ("Config" + std::to_string(slot) + ".ini");
  }
  std::string Folder(char drive) const {
    return (root / std::string(1, static_cast<char>(drive - 'D' + 'd'))).string();
  }
  // Every file under the sticks with its bytes, to see that nothing changed.
  std::map<std::string, Bytes> Snapshot() const {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.is_regular_file()) files[entry.path().string()] = ReadFile(entry.path());
    }
    return files;
  }

  fs::path root;
  platform::seam::FakeVolumeSource source;
  std::optional<platform::seam::ScopedVolumeSource> useSource;
};

}  // namespace slottest
