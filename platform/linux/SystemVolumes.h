// The mounted volumes the Linux drive and file services work over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/drives/VolumeSource.h"

namespace platform::sys {

// The desktop's volume service (udisks2): what it knows of the file
// systems on removable drives, mounted or not, and mounting one without
// asking anybody anything. The Qt backend sets one when the program starts;
// without it the drive services see what is mounted, and labels come from
// the kernel and udev alone.
class VolumeService {
 public:
  virtual ~VolumeService() = default;
  struct Volume {
    std::string device;  // "/dev/sdb1"
    std::string fsType;
    std::string label;
    bool mounted = false;
  };
  virtual std::vector<Volume> RemovableVolumes() const = 0;
  // The label of the file system on device; "" when it has none or the
  // service does not know it.
  virtual std::string Label(const std::string& device) const = 0;
  // The file system's UUID (for FAT and exFAT their serial, "1234-ABCD")
  // and the device's size in bytes; "" and 0 when the service does not know.
  virtual std::string Uuid(const std::string& device) const = 0;
  virtual std::uint64_t Size(const std::string& device) const = 0;
  // The mount point, or "" with *error set (EACCES when refused).
  virtual std::string Mount(const std::string& device, int* error) const = 0;
  // Why the service answers nothing (German), such as a bus that did not
  // answer in time; "" while it answers or there simply is none.
  virtual std::string Problem() const { return {}; }
};
inline const VolumeService* g_volumeService = nullptr;

// The running machine: /proc/self/mountinfo, /sys, the labels.
const drives::VolumeSource& SystemVolumeSource();

// The volumes the services use: the machine's, unless a test has put a
// made-up set in its place.
inline const drives::VolumeSource* g_volumes = nullptr;
inline const drives::VolumeSource& CurrentVolumeSource() {
  return g_volumes ? *g_volumes : SystemVolumeSource();
}

}  // namespace platform::sys
