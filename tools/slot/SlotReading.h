// Reading one slot file for the tool: the record, or why there is none.
#pragma once

#include <cstdint>
#include <string>

#include "config/ConfigRecord.h"
#include "tools/slot/Targets.h"

namespace slot {

enum class SlotStatus { Present, Missing, TooShort, Unreadable };

struct SlotState {
  SlotStatus status = SlotStatus::Missing;
  std::uintmax_t length = 0;  // of the file, when it could be told
  ConfigRecord record{};      // Present only
  std::string problem;        // TooShort and Unreadable: in German
};

// Reads the slot through the layer as the window loads it: the first 19
// bytes of the file. A slot that is not there is Missing; one that is
// there but cannot be opened or read is Unreadable.
SlotState ReadSlot(const SlotLocation& location);

// "Config1.ini", or the file's own name for a file named by itself.
std::string SlotFileName(const SlotLocation& location);

// "Datei 'Config1.ini'", or the file's own name for a file named by itself.
std::string QuotedFileName(const SlotLocation& location);

}  // namespace slot
