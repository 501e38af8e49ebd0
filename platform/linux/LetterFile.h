// The letter memory as a file of the user's: <folder>/letters, locked
// through <folder>/letters.lock by every process that gives letters.
#pragma once

#include <memory>
#include <string>

#include "platform/drives/VolumeSource.h"

namespace platform::sys {

// Where the letters are kept: the folders of below (one or more names),
// made if need be inside base and never taken through a link, as another
// user may plant one where root keeps their home; base is taken as the
// environment names it.
struct LetterPlace {
  std::string base;   // "/home/anna"; "" when nothing names one
  std::string below;  // ".local/state/ravik1"
};

// $XDG_STATE_HOME/ravik1, else ~/.local/state/ravik1; base "" when
// neither is known.
LetterPlace LetterFolder();

// Makes the folders if need be and takes the lock, waiting up to waitMs
// for a process that holds it. nullptr with *problem set (German) when the
// folder cannot be made, a link or another kind of file stands in the way,
// or the lock is not had in time. No file is opened that is not a regular
// one, so a FIFO or a device node there cannot hang the process.
std::unique_ptr<drives::LetterStore> LockLetterFile(const LetterPlace& place, std::string* problem,
                                                    int waitMs = 500);
// The same for a folder whose last name is below and the rest base.
std::unique_ptr<drives::LetterStore> LockLetterFile(const std::string& folder, std::string* problem,
                                                    int waitMs = 500);

}  // namespace platform::sys
