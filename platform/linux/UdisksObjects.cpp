/*
 * Turns udisks2's GetManagedObjects answer into one UdisksBlock per object that has a Block
 * interface. A first pass indexes the Drive objects by path, and a second reads each block's
 * properties and looks up its drive to decide whether it is removable. The small readers return
 * empty, false or nullptr for a property that is missing or of an unexpected type.
 */
#include "platform/linux/UdisksObjects.h"

#include <string_view>
#include <unordered_map>

namespace platform::sys {
namespace {

using dbus::Value;

constexpr std::string_view kBlock = "org.freedesktop.UDisks2.Block";
constexpr std::string_view kFilesystem = "org.freedesktop.UDisks2.Filesystem";
constexpr std::string_view kDrive = "org.freedesktop.UDisks2.Drive";

// A property of the given D-Bus type; nullptr when it is missing or of
// another type.
const Value* Property(const Value* properties, std::string_view name, std::string_view type) {
  if (!properties) return nullptr;
  const Value* value = properties->Find(name);
  if (!value) return nullptr;
  // The type is compared on the unwrapped value, so a variant holding another type counts as
  // missing.
  const Value& inner = value->Unwrapped();
  return inner.type == type ? &inner : nullptr;
}

std::string Text(const Value* properties, std::string_view name) {
  const Value* value = Property(properties, name, "s");
  return value ? value->text : std::string();
}

bool Flag(const Value* properties, std::string_view name) {
  const Value* value = Property(properties, name, "b");
  return value && value->number != 0;
}

// udisks2 gives paths as NUL-terminated byte strings.
std::string ByteString(const Value* properties, std::string_view name) {
  const Value* value = Property(properties, name, "ay");
  if (!value) return {};
  // With no NUL, find gives npos and the whole text is kept; "/dev/sdb1\0" becomes "/dev/sdb1".
  return value->text.substr(0, value->text.find('\0'));
}

bool IsRemovableDrive(const Value* drive) {
  const std::string bus = Text(drive, "ConnectionBus");
  // Any one sign is enough, so a USB disk whose Removable flags are false still counts.
  return Flag(drive, "Removable") || Flag(drive, "MediaRemovable") || bus == "usb" || bus == "sdio";
}

}  // namespace

std::vector<UdisksBlock> UdisksBlocksOf(const Value& objects) {
  std::vector<UdisksBlock> blocks;
  // Checking the shape first is what makes indexing items[0] and items[1] below valid.
  if (objects.type != "a{oa{sa{sv}}}") return blocks;
  // The keys view strings inside objects, which outlives this map.
  std::unordered_map<std::string_view, const Value*> drives;
  for (const Value& object : objects.items) {
    // A separate pass is needed because a block may be listed before its drive.
    if (const Value* drive = object.items[1].Find(kDrive))
      drives.emplace(object.items[0].text, drive);
  }
  for (const Value& object : objects.items) {
    const Value& interfaces = object.items[1];
    const Value* block = interfaces.Find(kBlock);
    if (!block) continue;
    UdisksBlock entry;
    entry.objectPath = object.items[0].text;
    entry.device = ByteString(block, "Device");
    entry.fsType = Text(block, "IdType");
    entry.label = Text(block, "IdLabel");
    entry.uuid = Text(block, "IdUUID");
    if (const Value* size = Property(block, "Size", "t")) entry.size = size->number;
    if (const Value* filesystem = interfaces.Find(kFilesystem)) {
      entry.hasFilesystem = true;
      const Value* points = Property(filesystem, "MountPoints", "aay");
      // Mounted means at least one mount point is listed.
      entry.mounted = points && !points->items.empty();
    }
    // Sticks, cards and other media a person plugs in; the service's own
    // hints keep system partitions out.
    if (!Flag(block, "HintIgnore") && !Flag(block, "HintSystem")) {
      if (const Value* drivePath = Property(block, "Drive", "o")) {
        const auto drive = drives.find(drivePath->text);
        // A block whose drive is not in the answer stays non-removable.
        entry.removable = drive != drives.end() && IsRemovableDrive(drive->second);
      }
    }
    blocks.push_back(std::move(entry));
  }
  return blocks;
}

}  // namespace platform::sys
