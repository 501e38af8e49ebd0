// The one-question drive services, answered by a snapshot of their own.
#include "platform/Drives.h"

UINT GetDriveTypeA(const char* root) {
  return DriveSnapshot().GetDriveTypeA(root);
}

std::string QueryVolumeLabel(const char* root) {
  return DriveSnapshot().QueryVolumeLabel(root);
}

std::string QueryMountPoint(const char* root) {
  return DriveSnapshot().QueryMountPoint(root);
}
