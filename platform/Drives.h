// Drive letters and what the drive box shows of them. A root is two
// characters, a letter and a colon ("E:"), with no backslash.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"

inline constexpr UINT DRIVE_UNKNOWN = 0;
inline constexpr UINT DRIVE_NO_ROOT_DIR = 1;
inline constexpr UINT DRIVE_REMOVABLE = 2;
inline constexpr UINT DRIVE_FIXED = 3;
inline constexpr UINT DRIVE_REMOTE = 4;
inline constexpr UINT DRIVE_CDROM = 5;
inline constexpr UINT DRIVE_RAMDISK = 6;

// The type of the drive; DRIVE_NO_ROOT_DIR when there is no such drive or
// root is not a letter and a colon.
UINT GetDriveTypeA(const char* root);

// The volume label in the program's 8-bit code page, at most 255 bytes;
// empty when there is none or it cannot be read.
std::string QueryVolumeLabel(const char* root);

// Where the drive's volume lives on this machine (UTF-8), for a person to
// tell the letters apart; empty when there is none.
std::string QueryMountPoint(const char* root);

// The drives as they are at one moment. Filling the drive box asks about
// all 26 letters; one snapshot answers them from a single look at the
// machine, and its answers agree with one another.
class DriveSnapshot {
 public:
  DriveSnapshot();
  ~DriveSnapshot();
  DriveSnapshot(const DriveSnapshot&) = delete;
  DriveSnapshot& operator=(const DriveSnapshot&) = delete;

  UINT GetDriveTypeA(const char* root) const;
  std::string QueryVolumeLabel(const char* root) const;
  std::string QueryMountPoint(const char* root) const;

  // The volumes that found no letter, being beyond Z:.
  struct UnletteredVolume {
    std::string mountPoint;  // UTF-8; "" for a stick nobody has mounted
    std::string device;      // "/dev/sdx1"
    std::string label;       // in the program's code page
  };
  std::vector<UnletteredVolume> UnletteredVolumes() const;
  // Why the letters are this process's own and may differ from those of
  // the window or another run (German); "" when they are the user's.
  std::string LetterMemoryProblem() const;

 private:
#ifndef _WIN32
  friend std::string MountDriveVolume(const char* root, int* error);
#endif
  struct State;
  std::unique_ptr<State> m_state;
};

#ifndef _WIN32
// The folder of the drive's volume, mounted first where nobody has mounted
// the stick yet (as a save or load to it would, without asking anybody
// anything); "" with *error set when there is no such drive or the mount
// is refused. Windows mounts its drives itself.
std::string MountDriveVolume(const char* root, int* error);
#endif

// While one lives, every DriveSnapshot made and GetDriveTypeA,
// QueryVolumeLabel and QueryMountPoint answer from its look instead of
// taking one each: for a program that works from one look per run. Not
// nested.
class DriveSnapshotPin {
 public:
  DriveSnapshotPin();
  ~DriveSnapshotPin();
  DriveSnapshotPin(const DriveSnapshotPin&) = delete;
  DriveSnapshotPin& operator=(const DriveSnapshotPin&) = delete;

 private:
  DriveSnapshot m_snapshot;
};

// The snapshot of the living DriveSnapshotPin; nullptr when none lives.
const DriveSnapshot* PinnedDriveSnapshot();

// Why sticks nobody has mounted may be missing from the drives (German):
// the desktop's volume service did not answer in time. "" otherwise.
std::string VolumeServiceProblem();

// Whether a label given with a letter ("E: STICK") names the drive's label
// now: both in the code page, without regard to case, as Windows compares
// labels.
bool IsSameVolumeLabel(std::string_view given, std::string_view label);
