/*
 * Reads one slot through the layer's ReadSlotFile at its layerPath and turns the outcome into a
 * SlotState. When the open fails, it looks at the same file through realPath on this machine's
 * file tree to tell a missing slot from an unreadable one. SlotFileName and QuotedFileName provide
 * the names used in these messages.
 */
#include "tools/slot/SlotReading.h"

#include <system_error>

#include "config/SlotFile.h"
#include "platform/File.h"
#include "records/SlotMessages.h"
#include "tools/slot/Text.h"

namespace fs = std::filesystem;

namespace slot {

std::string SlotFileName(const SlotLocation& location) {
  // Slot 0 is a file the person named, so its own file name is used, made printable.
  return location.slot != 0 ? ConfigSlotFileName(location.slot)
                            : Printable(FromPath(location.realPath.filename()));
}

std::string QuotedFileName(const SlotLocation& location) {
  return QuotedSlotFile(SlotFileName(location));
}

SlotState ReadSlot(const SlotLocation& location) {
  SlotState state;
  std::error_code ec;
  // realPath is empty for a drive with no mount point, and such a slot is never reported as
  // Missing.
  const bool known = !location.realPath.empty();
  SlotReadResult read;
  try {
    read = ReadSlotFile(location.layerPath);
  } catch (const CFileException& failure) {
    state.status = SlotStatus::Unreadable;
    state.problem = SlotReadFailed(SlotFileName(location), failure);
    return state;
  }
  if (known) {
    // If the size cannot be told, length stays 0, and a TooShort message then reads "0 Bytes".
    const std::uintmax_t size = fs::file_size(location.realPath, ec);
    if (!ec) state.length = size;
  }
  switch (read.status) {
    case SlotReadStatus::Read:
      state.status = SlotStatus::Present;
      state.record = read.record;
      return state;
    case SlotReadStatus::TooShort:
      state.status = SlotStatus::TooShort;
      state.problem = "zu kurz (" + ByteCount(state.length) + ", ein Datensatz hat " +
                      std::to_string(kConfigRecordSize) + "); das Fenster lädt sie nicht";
      return state;
    case SlotReadStatus::OpenFailed:
      break;
  }
  // The layer only says that the open failed; the file tree tells why.
  const fs::file_status status =
      known ? fs::symlink_status(location.realPath, ec) : fs::file_status();
  if (known && status.type() == fs::file_type::not_found) {
    state.status = SlotStatus::Missing;
    return state;
  }
  state.status = SlotStatus::Unreadable;
  if (known && fs::is_directory(fs::status(location.realPath, ec))) {
    state.problem = QuotedFileName(location) + " ist ein Ordner, keine Slot-Datei.";
  } else if (const std::string why = CFile::LinkRefusal(location.layerPath.c_str()); !why.empty()) {
    state.problem = QuotedFileName(location) + " konnte nicht gelesen werden!\n" + why;
  } else {
    state.problem = SlotNotRead(SlotFileName(location));
  }
  return state;
}

}  // namespace slot
