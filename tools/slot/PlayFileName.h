// The playback file name of a record given on the command line: what the
// name field can hold, and whether the name follows the rules the window
// shows for playback files.
#pragma once

#include <string>
#include <string_view>

namespace slot {

struct PlayFileName {
  std::string bytes;  // in the program's 8-bit code page, for the record
  std::string error;  // why the name cannot be written; empty when it can
};

// The name field holds 12 bytes of Windows-1252 and reads back up to its
// first 0x00 or 0x01. A name that would not come back as given is refused,
// where the window quietly writes '?' or cuts it.
PlayFileName ToPlayFileName(std::string_view utf8);

// Whether bytes follow the 8.3 rules of the file name rules dialog: 1 to 8
// allowed characters, a full stop, 1 to 3 allowed characters.
bool FollowsNameRules(std::string_view bytes);

// The rules in one line, for a warning.
std::string NameRulesSummary();

}  // namespace slot
