// The records of `write --from`: what `show --json` printed, read back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/ConfigRecord.h"

namespace slot {

struct JsonRecord {
  int slot = 0;  // 1 to 3; 0 for a file named by itself ("slot": null)
  ConfigRecord record{};
};

struct JsonRecords {
  std::vector<JsonRecord> records;  // the present slots, in the order given
  std::string error;                // German; empty when the text was understood
};

// The text is an array of slot objects as `show --json` prints them, or one
// such object. Each slot whose "status" is "present" gives its record from
// "bytes", its 19 bytes whole, so codes outside the tables come back as
// they were. The other fields are optional; a code or name that is given
// must agree with the bytes, so that a field edited by hand is never
// silently ignored. Other statuses are passed over.
JsonRecords RecordsFromJson(std::string_view text);

}  // namespace slot
