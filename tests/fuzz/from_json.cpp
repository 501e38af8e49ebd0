// Any text given to write --from is taken whole or refused with a reason
// that prints safely; any JSON that parses prints and parses back to the
// same value, and its printed form holds nothing a terminal acts on.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/CodePage.h"
#include "tools/slot/FromJson.h"
#include "tools/slot/Json.h"
#include "tools/slot/Text.h"

namespace {

// UTF-8 with no character a terminal acts on; line breaks only where
// allowed.
bool ShowsSafely(std::string_view text, bool lineBreaks) {
  if (!IsValidUtf8(text)) return false;
  for (std::size_t i = 0; i < text.size(); i += Utf8SequenceLength(text, i)) {
    const char32_t c = Utf8CodePointAt(text, i);
    if (slot::IsTerminalControl(c) && !(lineBreaks && c == '\n')) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const slot::JsonRecords read = slot::RecordsFromJson(text);
  if (!read.error.empty()) {
    FUZZ_CHECK(read.records.empty());
    FUZZ_CHECK(ShowsSafely(read.error, false));
  }
  for (const slot::JsonRecord& record : read.records) {
    FUZZ_CHECK(record.slot >= 0 && record.slot <= 3);
  }

  std::string error;
  const std::optional<slot::Json> json = slot::ParseJson(text, &error);
  FUZZ_CHECK(json.has_value() == error.empty());
  if (!json) {
    FUZZ_CHECK(ShowsSafely(error, false));
    return 0;
  }
  const std::string printed = json->Dump();
  FUZZ_CHECK(ShowsSafely(printed, true));
  std::string again;
  const std::optional<slot::Json> back = slot::ParseJson(printed, &again);
  FUZZ_CHECK(back.has_value());
  FUZZ_CHECK(*back == *json);
  FUZZ_CHECK(back->Dump() == printed);
  return 0;
}
