// The one-question drive services, answered by a snapshot of their own
// unless a program pinned one.
#include "platform/Drives.h"

#include "platform/CodePage.h"

namespace {

// Points into the living pin's own snapshot; nullptr when no pin lives.
const DriveSnapshot* g_pinned = nullptr;

}  // namespace

UINT GetDriveTypeA(const char* root) {
  // A pinned snapshot answers without a new look; otherwise a temporary snapshot is built for this
  // one question and dropped as the call returns.
  if (const DriveSnapshot* drives = PinnedDriveSnapshot()) return drives->GetDriveTypeA(root);
  return DriveSnapshot().GetDriveTypeA(root);
}

std::string QueryVolumeLabel(const char* root) {
  if (const DriveSnapshot* drives = PinnedDriveSnapshot()) return drives->QueryVolumeLabel(root);
  return DriveSnapshot().QueryVolumeLabel(root);
}

std::string QueryMountPoint(const char* root) {
  if (const DriveSnapshot* drives = PinnedDriveSnapshot()) return drives->QueryMountPoint(root);
  return DriveSnapshot().QueryMountPoint(root);
}

DriveSnapshotPin::DriveSnapshotPin() {
  g_pinned = &m_snapshot;
}

// Clears the pointer unconditionally, so a pin must not outlive or overlap another.
DriveSnapshotPin::~DriveSnapshotPin() {
  g_pinned = nullptr;
}

const DriveSnapshot* PinnedDriveSnapshot() {
  return g_pinned;
}

bool IsSameVolumeLabel(std::string_view given, std::string_view label) {
  // Each byte is compared with the one at the same position after case folding, so lengths must
  // match; "stick" and "STICK" match, "stick" and "stick " do not.
  if (given.size() != label.size()) return false;
  for (std::size_t i = 0; i < given.size(); ++i) {
    if (CodePageUpperCase(static_cast<unsigned char>(given[i])) !=
        CodePageUpperCase(static_cast<unsigned char>(label[i]))) {
      return false;
    }
  }
  return true;
}
