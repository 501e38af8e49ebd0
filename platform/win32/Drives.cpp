// The layer's drive services over Windows' drive letters. Windows answers
// each question from its own state, so a snapshot needs nothing of its own.
#include "platform/Drives.h"

#include "platform/drives/VolumeLabel.h"
#include "platform/win32/DriveOverride.h"
#include "platform/win32/DriveQueries.h"

namespace {

bool IsRoot(const char* root) {
  if (!root) return false;
  const char letter = static_cast<char>(root[0] & ~0x20);
  return letter >= 'A' && letter <= 'Z' && root[1] == ':' && root[2] == '\0';
}

}  // namespace

struct DriveSnapshot::State {};

DriveSnapshot::DriveSnapshot() = default;
DriveSnapshot::~DriveSnapshot() = default;

UINT DriveSnapshot::GetDriveTypeA(const char* root) const {
  if (!IsRoot(root)) return DRIVE_NO_ROOT_DIR;
  if (const auto* drives = platform::sys::g_driveOverride) return drives->DriveType(root);
  return platform::win32::SystemDriveType(root);
}

std::string DriveSnapshot::QueryVolumeLabel(const char* root) const {
  if (!IsRoot(root)) return {};
  if (const auto* drives = platform::sys::g_driveOverride) return drives->VolumeLabel(root);
  std::string ansi;
  if (!platform::win32::SystemVolumeLabel(root, &ansi)) return {};
  // The ANSI code page of this machine need not be the program's.
  return platform::drives::DriveBoxLabel(platform::win32::AnsiToUtf8(ansi));
}

std::string DriveSnapshot::QueryMountPoint(const char* root) const {
  if (!IsRoot(root)) return {};
  if (const auto* drives = platform::sys::g_driveOverride) return drives->MountPoint(root);
  return std::string(root) + "\\";
}

// Windows gives every letter itself, the same in every process.
std::vector<DriveSnapshot::UnletteredVolume> DriveSnapshot::UnletteredVolumes() const {
  return {};
}

std::string DriveSnapshot::LetterMemoryProblem() const {
  return {};
}

// Windows mounts every stick itself; there is no service to wait for.
std::string VolumeServiceProblem() {
  return {};
}
