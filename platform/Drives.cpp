// The one-question drive services, answered by a snapshot of their own
// unless a program pinned one.
#include "platform/Drives.h"

namespace {

const DriveSnapshot* g_pinned = nullptr;

// Windows-1252 upper case: ASCII, Š Œ Ž Ÿ and the Latin-1 letters (not
// ÷ and ß, which have no other case here).
unsigned char UpperCase(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<unsigned char>(c - 0x10);
  if (c == 0xFF) return 0x9F;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
  return c;
}

}  // namespace

UINT GetDriveTypeA(const char* root) {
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

DriveSnapshotPin::~DriveSnapshotPin() {
  g_pinned = nullptr;
}

const DriveSnapshot* PinnedDriveSnapshot() {
  return g_pinned;
}

bool IsSameVolumeLabel(std::string_view given, std::string_view label) {
  if (given.size() != label.size()) return false;
  for (std::size_t i = 0; i < given.size(); ++i) {
    if (UpperCase(static_cast<unsigned char>(given[i])) !=
        UpperCase(static_cast<unsigned char>(label[i]))) {
      return false;
    }
  }
  return true;
}
