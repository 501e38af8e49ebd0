// The letter memory as a file of the user's: <folder>/letters, locked
// through <folder>/letters.lock by every process that gives letters.
#pragma once

#include <memory>
#include <string>

#include "platform/drives/VolumeSource.h"

namespace platform::sys {

// $XDG_STATE_HOME/ravik1, else ~/.local/state/ravik1; "" when neither is
// known.
std::string LetterFolder();

// Makes folder if need be and takes the lock, waiting up to waitMs for a
// process that holds it. nullptr with *problem set (German) when the
// folder cannot be made or the lock not had in time.
std::unique_ptr<drives::LetterStore> LockLetterFile(const std::string& folder, std::string* problem,
                                                    int waitMs = 500);

}  // namespace platform::sys
