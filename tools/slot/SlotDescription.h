// What a slot record holds, in the window's own words: each code with the
// caption of its radio, and for a code outside the tables what the window
// shows in its place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/ConfigRecord.h"

namespace slot {

struct FieldDescription {
  const char* key = "";    // the field's name in JSON: "baud", "dataBits", ...
  std::string label = {};  // the window's heading: "Baudrate (bit/s)"
  bool hasCode = true;
  std::uint32_t code = 0;
  bool known = true;             // the code is one of its table's
  std::string text = {};         // "115.200", "unbekannt (0x05)"
  std::string windowShows = {};  // for an unknown code: the choice the window shows
  std::string note = {};         // when loading the window does not take the field
};

// The seven fields of a record in the order the window lays them out:
// baud rate, data bits, stop bits, parity, mode, playback file, repeat.
std::vector<FieldDescription> DescribeRecord(const DecodedConfig& record);

// One line for a field: "unbekannt (0x01); das Fenster zeigt "8"".
std::string FieldText(const FieldDescription& field);

// The fields whose code lies outside its table, one reason each.
std::vector<std::string> UnknownCodes(const DecodedConfig& record);

}  // namespace slot
