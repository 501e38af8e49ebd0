#include "tools/slot/SlotTool.h"

#include <exception>
#include <iostream>

#include "platform/Drives.h"
#ifndef _WIN32
#include "platform/drives/DriveLetters.h"
#endif
#include "tools/slot/Arguments.h"
#include "tools/slot/Commands.h"
#include "tools/slot/Text.h"

namespace slot {

int RunSlotTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return RunSlotTool(args, std::cin, out, err);
}

int RunSlotTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err) {
  try {
    const ParsedArguments parsed = ParseArguments(args);
    if (!parsed.error.empty()) {
      err << kMessagePrefix << parsed.error << "\nHilfe: ravik1-slot --help\n";
      return kExitUsage;
    }
    const Invocation& call = parsed.invocation;
    // The help and the version need no drive: no look at the mounts, the
    // bus or the letter memory.
    if (call.command == Command::Help) {
      out << HelpText();
      return kExitSuccess;
    }
    if (call.command == Command::Version) {
      out << VersionText();
      return kExitSuccess;
    }
    // One look at the drives answers the whole run, so that its letters
    // agree with one another and every file it opens, checks or removes is
    // on the volume it found at that letter.
#ifndef _WIN32
    const platform::drives::DriveLookPin look;  // Windows gives its letters itself
#endif
    const DriveSnapshotPin drives;
    switch (call.command) {
      case Command::Help:
      case Command::Version:
        break;  // answered above
      case Command::Drives:
        return ListDrives(out, err);
      case Command::Show:
        return ShowSlots(call, out, err);
      case Command::Write:
        return WriteSlot(call, in, out, err);
      case Command::Copy:
        return CopySlots(call, out, err);
      case Command::Check:
        return CheckSlots(call, out, err);
    }
  } catch (const std::exception& failure) {
    // Whatever escapes a command (no memory, a file tree that changed under
    // it) ends the run with a message, never with a crash.
    err << kMessagePrefix << "Unerwarteter Fehler: " << Printable(failure.what()) << '\n';
  }
  return kExitFailure;
}

}  // namespace slot
