// What the Win32 drive and file services ask instead of Windows when a
// test has set one: the drive letters, their types, labels and folders,
// and the files the paths that CFile opens name. The program sets none.
#pragma once

#include <string>

#include "platform/Types.h"

namespace platform::sys {

class DriveOverride {
 public:
  virtual ~DriveOverride() = default;
  // As GetDriveTypeA; root is a letter and a colon.
  virtual UINT DriveType(const char* root) const = 0;
  // In the program's code page, at most 255 bytes.
  virtual std::string VolumeLabel(const char* root) const = 0;
  // The folder that stands for the drive, as Windows writes paths.
  virtual std::string MountPoint(const char* root) const = 0;
  // The file a Windows path (UTF-8) names; false, with a Windows error
  // code, when it names none.
  virtual bool MapPath(const std::string& windowsPath, std::string* mapped,
                       unsigned long* error) const = 0;
};

// nullptr: the machine's own drives.
inline const DriveOverride* g_driveOverride = nullptr;

}  // namespace platform::sys
