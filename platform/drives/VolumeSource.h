// Where the drive services learn about the mounted volumes: on Linux the
// running machine (linux/SystemVolumes.cpp); in tests a made-up set.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/drives/MountTable.h"

namespace platform::drives {

// What the kernel knows of the block device that holds a volume.
struct BlockDeviceInfo {
  std::string disk;        // kernel name of the whole disk: "sdb", "sr0", "zram0"; "" if unknown
  bool removable = false;  // the disk's removable flag is set, or it sits on a USB or MMC bus
};

class VolumeSource {
 public:
  virtual ~VolumeSource() = default;
  // The text of /proc/self/mountinfo.
  virtual std::string MountInfo() const = 0;
  // The block device of the volume; nullopt when it has none (tmpfs,
  // overlay, a network file system).
  virtual std::optional<BlockDeviceInfo> BlockDevice(const MountEntry& mount) const = 0;
  // The file system's label as it stores it (normally UTF-8); "" when
  // there is none or it cannot be read.
  virtual std::string Label(const MountEntry& mount) const = 0;
  // The absolute working directory; "" when it cannot be told.
  virtual std::string WorkingDirectory() const = 0;

  // Removable file systems that the system knows but nobody has mounted,
  // each as an entry with no mount point whose source is the device; none
  // where nothing tells of them.
  virtual std::vector<MountEntry> Unmounted() const { return {}; }
  // Mounts one of those, without asking anybody anything; its mount point,
  // or "" with *error set.
  virtual std::string Mount(const MountEntry& volume, int* error) const;

  // What the drive services remember of the letters they gave this
  // source's volumes (DriveLetters.cpp keeps it): a letter stays with its
  // volume while it is mounted, and the letter of a volume that went away
  // goes to no other volume while letters never given are left. So a letter
  // a person picked never moves to another stick under them.
  struct LetterMemory {
    std::map<std::string, char> given;  // by volume, the volumes seen last time
    std::array<bool, 26> used{};        // by letter, A: first: given to any volume so far
  };
  LetterMemory& Letters() const { return m_letters; }

 private:
  mutable LetterMemory m_letters;
};

}  // namespace platform::drives
