// A made-up set of mounted volumes for tests: install one with
// ScopedVolumeSource, and the drive letters, labels and the paths that
// CFile opens all follow it, on Linux and in the Windows build alike. A volume's mount point may be
// a real folder, so that "E:\Config1.ini" is a file a test can look at.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/drives/VolumeSource.h"
#ifndef _WIN32
#include "platform/linux/LetterFile.h"
#endif

namespace platform::seam {

using drives::BlockDeviceInfo;
using drives::IsPathWithin;
using drives::MountEntry;
using drives::VolumeSource;

struct FakeVolume {
  // Every member has an initializer, so designated initializers may leave
  // any of them out.
  std::string mountPoint = {};
  std::string fsType = "ext4";
  std::string source = {};  // "/dev/sdb1": a block device; the same source twice is one device
  bool removable = false;
  std::string label = {};
  std::string root = "/";  // the folder of the file system mounted here
  // With no mountPoint: a stick the system knows but nobody has mounted;
  // mounting it puts it here.
  std::string mountsAt = {};
  // The file system's UUID; without one a volume is told by its device and
  // label, so that another stick under the same device name is another.
  std::string uuid = {};
};

// Escapes a field as the kernel does in mountinfo.
inline std::string EscapeMountField(const std::string& field) {
  std::string out;
  for (const char c : field) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
      const auto value = static_cast<unsigned char>(c);
      out += '\\';
      out += static_cast<char>('0' + (value >> 6));
      out += static_cast<char>('0' + ((value >> 3) & 7));
      out += static_cast<char>('0' + (value & 7));
    } else {
      out += c;
    }
  }
  return out;
}

// The device number a fake source gets: block devices 8:n by their source,
// the others an anonymous 0:n each.
inline std::pair<unsigned, unsigned> FakeDeviceNumber(const std::vector<FakeVolume>& volumes,
                                                      std::size_t index) {
  const std::string& source = volumes[index].source;
  if (!source.starts_with("/dev/")) return {0, 100 + static_cast<unsigned>(index)};
  for (std::size_t i = 0; i <= index; ++i) {
    if (volumes[i].source == source) return {8, static_cast<unsigned>(i)};
  }
  return {8, 0};
}

// The mountinfo text of the volumes, in their order; list "/" first.
inline std::string BuildMountInfo(const std::vector<FakeVolume>& volumes) {
  std::string text;
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    const FakeVolume& v = volumes[i];
    if (v.mountPoint.empty()) continue;  // not mounted
    const auto [major, minor] = FakeDeviceNumber(volumes, i);
    const std::size_t id = 20 + i;
    // The parent is the latest mount before it that holds its mount point.
    std::size_t parent = 1;
    for (std::size_t j = i; j-- > 0;) {
      if (IsPathWithin(v.mountPoint, volumes[j].mountPoint)) {
        parent = 20 + j;
        break;
      }
    }
    text += std::to_string(id) + " " + std::to_string(parent) + " " + std::to_string(major) + ":" +
            std::to_string(minor) + " " + EscapeMountField(v.root) + " " +
            EscapeMountField(v.mountPoint) + " rw,relatime shared:" + std::to_string(i + 1) +
            " - " + EscapeMountField(v.fsType) + " " +
            EscapeMountField(v.source.empty() ? v.fsType : v.source) + " rw\n";
  }
  return text;
}

class FakeVolumeSource : public VolumeSource {
 public:
  FakeVolumeSource() = default;
  FakeVolumeSource(std::initializer_list<FakeVolume> volumes, std::string cwd = "/")
      : FakeVolumeSource(std::vector<FakeVolume>(volumes), std::move(cwd)) {}
  explicit FakeVolumeSource(const std::vector<FakeVolume>& volumes, std::string cwd = "/") {
    Remount(volumes, std::move(cwd));
  }

  // Makes volumes the ones mounted now, as sticks come and go under a
  // running program: the letters given so far stay with their volumes.
  void Remount(const std::vector<FakeVolume>& volumes, std::string cwd = "/") {
    workingDirectory = std::move(cwd);
    Apply(volumes);
  }

  std::string MountInfo() const override {
    ++looks;
    return mountInfo;
  }
  // Mounting changes what is mounted, not what the test arranged.
  void Apply(const std::vector<FakeVolume>& volumes) const {
    current = volumes;
    mountInfo = BuildMountInfo(volumes);
    devices.clear();
    labels.clear();
    for (const FakeVolume& v : volumes) {
      if (v.source.starts_with("/dev/")) {
        devices[v.source] = BlockDeviceInfo{v.source.substr(v.source.rfind('/') + 1), v.removable};
      }
      labels[v.mountPoint.empty() ? v.source : v.mountPoint] = v.label;
    }
  }

  std::optional<BlockDeviceInfo> BlockDevice(const MountEntry& mount) const override {
    const auto it = devices.find(mount.source);
    if (it == devices.end()) return std::nullopt;
    return it->second;
  }
  std::string Label(const MountEntry& mount) const override {
    const auto it = labels.find(mount.mountPoint.empty() ? mount.source : mount.mountPoint);
    return it == labels.end() ? std::string() : it->second;
  }
  std::string WorkingDirectory() const override { return workingDirectory; }
  std::string Identity(const MountEntry& mount) const override {
    for (const FakeVolume& v : current) {
      const bool same = mount.mountPoint.empty()
                            ? v.mountPoint.empty() && v.source == mount.source
                            : v.mountPoint == mount.mountPoint && v.source == mount.source;
      if (!same) continue;
      if (!v.uuid.empty()) return drives::VolumeIdentity(v.uuid, v.label, 0);
      if (v.source.starts_with("/dev/")) return "device " + v.source + " label " + v.label;
    }
    return {};
  }
#ifndef _WIN32
  // With a stateFolder, the letters are kept there as the machine keeps
  // them for the user, shared with every process that names the folder.
  std::unique_ptr<drives::LetterStore> LockLetters(std::string* problem) const override {
    if (stateFolder.empty()) return VolumeSource::LockLetters(problem);
    return platform::sys::LockLetterFile(stateFolder, problem, lockWaitMs);
  }
  std::string stateFolder;
  int lockWaitMs = 500;
#endif
  std::vector<MountEntry> Unmounted() const override {
    std::vector<MountEntry> entries;
    for (const FakeVolume& v : current) {
      if (v.mountPoint.empty()) entries.push_back({.fsType = v.fsType, .source = v.source});
    }
    return entries;
  }
  // Mounts as udisks2 would, or fails with mountError when that is set.
  std::string Mount(const MountEntry& volume, int* error) const override {
    ++mountCalls;
    if (mountError != 0) {
      *error = mountError;
      return {};
    }
    auto volumes = current;
    for (FakeVolume& v : volumes) {
      if (v.mountPoint.empty() && v.source == volume.source && !v.mountsAt.empty()) {
        v.mountPoint = v.mountsAt;
        Apply(volumes);
        return v.mountPoint;
      }
    }
    *error = ENODEV;
    return {};
  }

  // Open for tests that write a mount table of their own.
  mutable std::string mountInfo;
  mutable std::map<std::string, BlockDeviceInfo> devices;  // by source
  mutable std::map<std::string, std::string> labels;       // by mount point, or source
  std::string workingDirectory = "/";
  mutable std::vector<FakeVolume> current;
  int mountError = 0;
  mutable int mountCalls = 0;
  mutable int looks = 0;  // readings of the mount table, one per look at the drives
};

// Makes source the one the drive and file services use, process-wide, for
// the guard's lifetime. Guards nest; source must outlive the guard.
class ScopedVolumeSource {
 public:
  explicit ScopedVolumeSource(const VolumeSource& source);
  ~ScopedVolumeSource();
  ScopedVolumeSource(const ScopedVolumeSource&) = delete;
  ScopedVolumeSource& operator=(const ScopedVolumeSource&) = delete;

 private:
  const VolumeSource* m_previous;
};

}  // namespace platform::seam
