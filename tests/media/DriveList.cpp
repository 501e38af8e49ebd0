// Prints the drives as the drive box would list them once opened, one a
// line: "D: 2 LOGGER\t/media/logger/LOGGER" (root, type, label, tab, mount
// point). The media harness reads the letters and labels the program sees
// on a real kernel from it; a fresh process, so letters are those of a
// program started now.
#include <cstdio>

#include "platform/Drives.h"

int main() {
  const DriveSnapshot drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const char root[3] = {letter, ':', '\0'};
    const UINT type = drives.GetDriveTypeA(root);
    if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_REMOTE) continue;
    std::printf("%s %u %s\t%s\n", root, type, drives.QueryVolumeLabel(root).c_str(),
                drives.QueryMountPoint(root).c_str());
  }
  return 0;
}
