// What udisks2's object list says of the block devices, read from the
// reply's values alone: no bus, no toolkit. Values of a type udisks2 does
// not send count as absent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/DbusMessage.h"

namespace platform::sys {

struct UdisksBlock {
  std::string objectPath;
  std::string device;  // "/dev/sdb1"
  std::string fsType, label, uuid;
  std::uint64_t size = 0;
  bool hasFilesystem = false;  // Mount can be asked of it
  bool mounted = false;
  // On a drive a person plugs in (a stick, a card), and not one the
  // service's hints keep out.
  bool removable = false;
};

// The block devices in GetManagedObjects' answer (a{oa{sa{sv}}}), in its
// order; none when the answer has another shape.
std::vector<UdisksBlock> UdisksBlocksOf(const dbus::Value& objects);

}  // namespace platform::sys
