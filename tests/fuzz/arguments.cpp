// Any command line (the input split at zero bytes) is understood or
// refused with a reason that prints safely; what is understood is a call
// the commands can carry out: a slot 1 to 3, a name the field holds, the
// targets the command needs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "config/ConfigRecord.h"
#include "platform/CodePage.h"
#include "tools/slot/Arguments.h"
#include "tools/slot/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\0', start), text.size());
    args.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (text.empty()) args.clear();

  const slot::ParsedArguments parsed = slot::ParseArguments(args);
  if (!parsed.error.empty()) {
    const std::string& error = parsed.error;
    FUZZ_CHECK(IsValidUtf8(error));
    for (std::size_t i = 0; i < error.size(); i += Utf8SequenceLength(error, i)) {
      const char32_t c = Utf8CodePointAt(error, i);
      FUZZ_CHECK(!slot::IsTerminalControl(c) || c == '\n');
    }
    return 0;
  }
  const slot::Invocation& call = parsed.invocation;
  if (call.slot) FUZZ_CHECK(*call.slot >= 1 && *call.slot <= 3);
  FUZZ_CHECK(call.nameBytes.size() <= kNameFieldSize);
  FUZZ_CHECK(call.nameBytes.find('\0') == std::string::npos);
  FUZZ_CHECK(call.nameBytes.find('\x01') == std::string::npos);
  switch (call.command) {
    case slot::Command::Write:
      FUZZ_CHECK(call.targets.size() == 1);
      FUZZ_CHECK(call.from || call.slot);
      break;
    case slot::Command::Copy:
      FUZZ_CHECK(call.targets.size() == 2);
      break;
    case slot::Command::Show:
    case slot::Command::Check:
      FUZZ_CHECK(!call.targets.empty());
      break;
    case slot::Command::Drives:
      FUZZ_CHECK(call.targets.empty());
      break;
    default:  // --help wherever it stands
      break;
  }
  return 0;
}
