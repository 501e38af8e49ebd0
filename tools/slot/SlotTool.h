// The whole of ravik1-slot behind its command line: main hands it the
// arguments (UTF-8, without the program's name) and the two streams.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace slot {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // a slot could not be read, written or checked
inline constexpr int kExitUsage = 2;    // the call was not understood

int RunSlotTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// in: what "write --from -" reads.
int RunSlotTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err);

}  // namespace slot
