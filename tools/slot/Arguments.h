// The command line of ravik1-slot, taken apart before anything is read or
// written, so that a mistyped call never touches a stick.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/LoggerSettings.h"

namespace slot {

enum class Command { Help, Version, Drives, Show, Write, Copy, Check };

struct Invocation {
  Command command = Command::Help;
  std::vector<std::string> targets;  // in the order given
  bool json = false;
  std::optional<std::string> from;  // write --from: a file of show --json, "-" for stdin
  bool exact = false;               // copy: the slots the source lacks are removed from the target
  std::optional<int> slot;          // --slot
  // write: the window's start values, changed by the options given.
  LoggerSettings settings = DefaultLoggerSettings();
  std::string nameBytes = "PLAYFILE.TXT";  // in the code page
  std::string nameShown = "PLAYFILE.TXT";  // as given, for messages
};

struct ParsedArguments {
  Invocation invocation;
  std::string error;  // German, for a call that is not understood; empty otherwise
};

ParsedArguments ParseArguments(const std::vector<std::string>& args);

// What --help prints: every command with an example.
std::string HelpText();

// What --version prints: the name and the version on one line.
std::string VersionText();

}  // namespace slot
