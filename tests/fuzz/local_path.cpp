// Any local path maps to the Windows path of the drive that holds it, and
// that Windows path maps back onto the same path: a folder the tool names
// to the layer is the folder the person gave. A path no drive holds, or
// one a Windows path cannot spell, is refused, never misnamed.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "platform/drives/DriveLetters.h"
#include "platform/drives/PathMapping.h"
#include "platform/testing/FakeVolumes.h"

namespace {

using platform::seam::FakeVolumeSource;

const FakeVolumeSource& Volumes() {
  static const FakeVolumeSource volumes(
      {{.mountPoint = "/", .source = "/dev/sda1"},
       {.mountPoint = "/media/STICK", .fsType = "vfat", .source = "/dev/sdb1", .removable = true},
       {.mountPoint = "/media/STICK/inner",
        .fsType = "vfat",
        .source = "/dev/sdc1",
        .removable = true},
       {.mountPoint = "/media/a b\\c", .fsType = "vfat", .source = "/dev/sdd1", .removable = true},
       {.mountPoint = "/mnt/data", .source = "/dev/sde1"}},
      "/media/STICK/sub");
  return volumes;
}

const std::vector<platform::drives::DriveRoot>& Roots() {
  static const std::vector<platform::drives::DriveRoot> roots = [] {
    std::vector<platform::drives::DriveRoot> list;
    for (const platform::drives::Drive& drive : platform::drives::ListDrives(Volumes())) {
      list.push_back({drive.letter, drive.mount.mountPoint});
    }
    return list;
  }();
  return roots;
}

// The path with its empty names dropped, as the mapping reads it.
std::string Collapsed(std::string_view path) {
  std::string out;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    if (end > pos) out += "/" + std::string(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return out.empty() ? "/" : out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const platform::drives::MappedPath windows =
      platform::drives::WindowsPathOf(path, Roots(), false);
  if (windows.error != 0) {
    FUZZ_CHECK(windows.path.empty());
    FUZZ_CHECK(windows.error == ENOENT || windows.error == EINVAL || windows.error == ENAMETOOLONG);
    return 0;
  }
  FUZZ_CHECK(windows.path.size() >= 3 && windows.path[1] == ':' && windows.path[2] == '\\');
  FUZZ_CHECK(windows.path.find('/') == std::string::npos);
  const platform::drives::MappedPath back =
      platform::drives::MapWindowsPath(windows.path, Volumes());
  FUZZ_CHECK(back.error == 0);
  FUZZ_CHECK(back.path == Collapsed(path));
  return 0;
}
