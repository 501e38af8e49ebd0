// The fake volumes of the dialog tests (platform/testing/FakeVolumes.h) on
// Windows: while a ScopedVolumeSource lives, the Win32 drive and file
// services see the drive letters the Linux rules give those volumes, and
// a drive's files lie in the folder its volume names. A Windows folder is
// written for those rules as "/C:/dir/sub"; paths come back in Windows
// form. Test builds only.
#include <cerrno>
#include <string>
#include <utility>

#include "platform/Drives.h"
#include "platform/drives/DriveLetters.h"
#include "platform/drives/PathMapping.h"
#include "platform/drives/VolumeLabel.h"
#include "platform/testing/FakeVolumes.h"
#include "platform/win32/DriveOverride.h"

namespace platform::seam {

namespace {

using drives::FindDriveOfRoot;
using drives::MappedPath;
using drives::MapWindowsPath;

const VolumeSource* g_current = nullptr;

const VolumeSource& CurrentVolumeSource() {
  return *g_current;
}

// "/C:/dir/sub" back to "C:\dir\sub"; other paths keep their form.
std::string WindowsForm(std::string path) {
  if (path.size() >= 3 && path[0] == '/' && path[2] == ':') path.erase(0, 1);
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

unsigned long WindowsError(int error) {
  switch (error) {
    case ENOENT:
      return 3;  // ERROR_PATH_NOT_FOUND
    case ENAMETOOLONG:
      return 206;  // ERROR_FILENAME_EXCED_RANGE
    default:
      return 123;  // ERROR_INVALID_NAME
  }
}

class VolumeDrives final : public platform::sys::DriveOverride {
 public:
  UINT DriveType(const char* root) const override {
    const auto drive = FindDriveOfRoot(root, CurrentVolumeSource());
    return drive ? drive->type : DRIVE_NO_ROOT_DIR;
  }
  std::string VolumeLabel(const char* root) const override {
    const VolumeSource& volumes = CurrentVolumeSource();
    const auto drive = FindDriveOfRoot(root, volumes);
    if (!drive) return {};
    return drives::DriveBoxLabel(volumes.Label(drive->mount));
  }
  std::string MountPoint(const char* root) const override {
    const auto drive = FindDriveOfRoot(root, CurrentVolumeSource());
    return drive ? WindowsForm(drive->mount.mountPoint) : std::string();
  }
  bool MapPath(const std::string& windowsPath, std::string* mapped,
               unsigned long* error) const override {
    const MappedPath path = MapWindowsPath(windowsPath, CurrentVolumeSource());
    if (path.error != 0) {
      *error = WindowsError(path.error);
      return false;
    }
    *mapped = WindowsForm(path.path);
    return true;
  }
};

const VolumeDrives kVolumeDrives;

}  // namespace

ScopedVolumeSource::ScopedVolumeSource(const VolumeSource& source)
    : m_previous(std::exchange(g_current, &source)) {
  platform::sys::g_driveOverride = &kVolumeDrives;
}

ScopedVolumeSource::~ScopedVolumeSource() {
  g_current = m_previous;
  if (!g_current) platform::sys::g_driveOverride = nullptr;
}

}  // namespace platform::seam
