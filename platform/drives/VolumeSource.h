// Where the drive services learn about the mounted volumes: on Linux the
// running machine (linux/SystemVolumes.cpp); in tests a made-up set.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/drives/LetterMemory.h"
#include "platform/drives/MountTable.h"

namespace platform::drives {

// What the kernel knows of the block device that holds a volume.
struct BlockDeviceInfo {
  std::string disk;        // kernel name of the whole disk: "sdb", "sr0", "zram0"; "" if unknown
  bool removable = false;  // the disk's removable flag is set, or it sits on a USB or MMC bus
};

// The kept letter memory, locked while the object lives.
class LetterStore {
 public:
  virtual ~LetterStore() = default;
  // The text kept; "" when nothing is kept yet. nullopt with *problem set
  // (German) when it cannot be read.
  virtual std::optional<std::string> Read(std::string* problem) = 0;
  // Replaces the text kept, whole or not at all; false with *problem set.
  virtual bool Write(const std::string& text, std::string* problem) = 0;
  // Where it is kept, for a person: "/home/anna/.local/state/ravik1/letters".
  virtual std::string Where() const = 0;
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
  // Whether "/" is there even where the mount table shows no mount at it:
  // in a chroot into a folder of some volume, that volume's mount lies
  // outside the root and is not listed. A running machine always has its
  // root; a made-up set of volumes has one only where it lists it.
  virtual bool HasRoot() const { return false; }

  // Removable file systems that the system knows but nobody has mounted,
  // each as an entry with no mount point whose source is the device; none
  // where nothing tells of them.
  virtual std::vector<MountEntry> Unmounted() const { return {}; }
  // Mounts one of those, without asking anybody anything; its mount point,
  // or "" with *error set.
  virtual std::string Mount(const MountEntry& volume, int* error) const;

  // What tells the volume from any other in every process, as
  // VolumeIdentity makes it; "" when nothing does (a volume of no device),
  // and then it is told by where it is mounted.
  virtual std::string Identity(const MountEntry& mount) const;

  // Where the letters given are kept for all processes of the user, locked
  // for the caller while the returned store lives. nullptr with *problem
  // set (German) when it cannot be had; nullptr with *problem empty where
  // nothing is kept and each source gives its own letters (the default).
  virtual std::unique_ptr<LetterStore> LockLetters(std::string* problem) const;

  // The letters this source gave, as of its last look: the kept ones when
  // they could be had, else its own, so that a letter stays with its
  // volume within the process whatever becomes of the kept file.
  LetterBook& Letters() const { return m_letters; }
  // Whether they went their own way at a look that could not read or
  // write the kept ones: the next look that can brings them back in.
  bool& LettersAreOwn() const { return m_lettersAreOwn; }

 private:
  mutable LetterBook m_letters;
  mutable bool m_lettersAreOwn = false;
};

}  // namespace platform::drives
