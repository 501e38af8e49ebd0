// Drive letters over the mounted volumes, worked out from the mount table
// and the facts of its devices each time someone looks, and from the
// letters remembered for the volumes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Types.h"
#include "platform/drives/MountTable.h"
#include "platform/drives/VolumeSource.h"

namespace platform::drives {

struct Drive {
  char letter = 0;  // 'C' to 'Z'
  UINT type = 0;    // DRIVE_REMOVABLE ... DRIVE_RAMDISK
  MountEntry mount;
};

// What a look at the drives tells beside the letters.
struct LetterReport {
  std::vector<Drive> unlettered;  // volumes beyond Z:, with letter 0, in the order above
  // Why the letters are this process's own and may differ from the other
  // processes' (German); "" when they are the ones kept for the user.
  std::string problem;
  // The kept letters could not be read (locked too long, damaged, not a
  // file, not readable, no place to keep them): a letter here may name
  // another volume than the same letter in the window. Not set where the
  // kept letters were read and only replacing them failed.
  bool lettersUnread = false;
};

// C: is the root file system, also where the mount table does not show /
// (a chroot whose root is a folder of another mount). From D: on, the volumes a person would store
// on, removable ones first (those not mounted yet after the mounted ones), then CD-ROMs, fixed,
// undetermined and RAM disks, each kind by mount point; network volumes come last so that they
// never take a letter from a local one. Letters end at Z:. The letters
// come from the letter memory (LetterMemory.h): a volume keeps its letter
// in every process and run, and a new one takes a letter no volume
// remembered holds. The list is in letter order.
std::vector<Drive> ListDrives(const VolumeSource& volumes, LetterReport* report = nullptr);

// The drives of one look at the volumes. Filling the drive box asks about
// every letter; one table answers them all from a single reading of the
// mount table.
class DriveTable {
 public:
  // A look of its own; the pinned one while a DriveLookPin lives (see
  // there).
  explicit DriveTable(const VolumeSource& volumes);
  // The drive of a letter (either case); nullptr when it has none.
  const Drive* Find(char letter) const;
  // The drive of a root of two characters, a letter and a colon.
  const Drive* FindRoot(const char* root) const;
  const LetterReport& Report() const { return m_report; }

 private:
  friend std::string MountDrive(const Drive& drive, const VolumeSource& volumes, int* error);

  LetterReport m_report;  // before m_drives, which fills it
  std::vector<Drive> m_drives;
};

// One look at the drives for a whole run. While a pin lives, the first
// look taken at a volume source is kept, and every later DriveTable of that
// source (and so FindDrive, FindDriveOfRoot, MapWindowsPath and the
// layer's drive services) answers from it: every file a run opens, checks
// or removes is on the volume the run found at that letter, the letters
// are locked and read once, and a stick mounted by MountDrive is where it
// was mounted. Not nested; single-threaded runs only.
class DriveLookPin {
 public:
  DriveLookPin();
  ~DriveLookPin();
  DriveLookPin(const DriveLookPin&) = delete;
  DriveLookPin& operator=(const DriveLookPin&) = delete;
};

// The look the living pin keeps (of volumes, when given); nullptr when no
// pin lives or no such look was taken under it yet.
const DriveTable* PinnedLook(const VolumeSource* volumes = nullptr);

// The mount table of volumes: the pinned look's reading while a pin lives,
// so that a folder's mounts and the drives of a run come from one reading;
// read afresh otherwise.
std::string MountInfoOf(const VolumeSource& volumes);

// The drive of a letter (either case); nullopt when it has none.
std::optional<Drive> FindDrive(char letter, const VolumeSource& volumes);

// Mounts the volume of a drive that is not mounted yet; the drive keeps its
// letter where it is mounted now, and the pinned look learns where that is.
// The mount point, or "" with *error set.
std::string MountDrive(const Drive& drive, const VolumeSource& volumes, int* error);

// The drive of a root of two characters, a letter and a colon.
std::optional<Drive> FindDriveOfRoot(const char* root, const VolumeSource& volumes);

}  // namespace platform::drives
