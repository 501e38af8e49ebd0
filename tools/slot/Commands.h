// The five commands of ravik1-slot. Each writes its results to out and
// its failures to err, and returns the exit status: 0 success, 1 a slot
// could not be read, written or checked.
#pragma once

#include <istream>
#include <ostream>

#include "tools/slot/Arguments.h"

namespace slot {

int ListDrives(std::ostream& out, std::ostream& err);
int ShowSlots(const Invocation& call, std::ostream& out, std::ostream& err);
int WriteSlot(const Invocation& call, std::istream& in, std::ostream& out, std::ostream& err);
int CopySlots(const Invocation& call, std::ostream& out, std::ostream& err);
int CheckSlots(const Invocation& call, std::ostream& out, std::ostream& err);

// Every message of the tool to err starts so, as a console program's do.
inline constexpr const char* kMessagePrefix = "ravik1-slot: ";

}  // namespace slot
