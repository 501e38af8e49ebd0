// Windows paths onto this machine's file tree, by the drive letters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/drives/VolumeSource.h"

namespace platform::drives {

struct MappedPath {
  std::string path;  // the POSIX path; empty when error is set
  std::string root;  // the mount point of the volume path lies on
  int error = 0;     // errno: ENOENT no such drive, EINVAL malformed, ENAMETOOLONG too long
};

// "E:\dir\file" is <mount point of E:>/dir/file; "E:file" is the same as
// "E:\file". '/' separates like '\'. A path without a drive letter
// ("\file", "file") names no volume.
// "." and ".." are resolved by name and never climb above the drive's
// root. A drive part that is not a single letter and a colon, a letter
// with no volume, a UNC path, a character Windows forbids in a name
// (<>:"|?* and controls) or a full Windows path of 260 characters or more
// fails. A drive whose stick nobody has mounted yet is mounted first.
MappedPath MapWindowsPath(std::string_view windowsPath, const VolumeSource& volumes);

}  // namespace platform::drives

// Local paths back to Windows paths -----------------------------------------

namespace platform::drives {

struct DriveRoot {
  char letter = 0;         // 'A' to 'Z'
  std::string mountPoint;  // where the drive's volume is, in the local form
};

// The Windows path the layer's files take for a local absolute path: the
// drive whose mount point holds it (the longest such mount point), then
// the names below, each after a backslash: with D: at /media/STICK,
// "/media/STICK/a/b" gives "D:\a\b" and "/media/STICK" gives "D:\".
// windowsForm: the local path is itself a Windows one ('\' and '/'
// separate, names compare without regard to ASCII case). Empty names are
// skipped. Fails with ENOENT when no drive holds the path; with EINVAL
// when it is not absolute, holds "." or "..", or a name below the mount
// point holds a character a Windows name cannot (<>:"|?*\ and controls),
// so that MapWindowsPath of the result is always the path itself; with
// ENAMETOOLONG for a Windows path of 260 characters or more. The result's
// path is the Windows path; its root is left empty.
MappedPath WindowsPathOf(std::string_view localPath, const std::vector<DriveRoot>& drives,
                         bool windowsForm);

}  // namespace platform::drives
