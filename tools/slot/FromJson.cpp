/*
 * Turns the JSON that `show --json` prints back into slot records. RecordsFromJson parses the text
 * with ParseJson, treats a single object as a one-entry array and hands each entry to RecordOf.
 * RecordOf requires a "status", passes over entries that are not "present", reads an optional slot
 * number and the hex "bytes", then decodes the record and checks each code and name the entry
 * gives against it. The first problem anywhere empties the result, so a caller gets either every
 * present record or none, with one message.
 */
#include "tools/slot/FromJson.h"

#include <cstdint>
#include <optional>

#include "platform/CodePage.h"
#include "tools/slot/Json.h"
#include "tools/slot/Text.h"

namespace slot {
namespace {

// Reads space-separated pairs of hex digits, in either case, into a whole record. Spaces may lead,
// trail or repeat, but each token must be exactly two digits and the pairs must fill the record
// exactly; a short list gives nullopt.
std::optional<ConfigRecord> ParseHexBytes(std::string_view text) {
  ConfigRecord record{};
  std::size_t count = 0;
  std::size_t i = 0;
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    if (i + 1 >= text.size() || count == record.size()) return std::nullopt;
    const int high = hex(text[i]);
    const int low = hex(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // A third character straight after the pair, as in "006", is refused rather than split.
    if (i + 2 < text.size() && text[i + 2] != ' ') return std::nullopt;
    // For example, "6F" gives 6 * 16 + 15 = 111.
    record[count++] = static_cast<std::uint8_t>(high * 16 + low);
    i += 2;
  }
  if (count != record.size()) return std::nullopt;
  return record;
}

// The field's "code" where it is given; why it disagrees with the record
// otherwise.
std::string CheckCode(const Json& entry, const char* key, std::uint32_t code) {
  // An absent field, or a field without "code", passes. Only a given code is checked, as a 64-bit
  // integer against the decoded value.
  const Json* field = entry.Find(key);
  if (!field) return {};
  const Json* given = field->Find("code");
  if (!given) return {};
  const std::int64_t* number = given->AsInteger();
  if (!number) return std::string("\"") + key + "\": \"code\" ist keine Zahl";
  if (*number != static_cast<std::int64_t>(code)) {
    return std::string("\"") + key + "\": \"code\" " + std::to_string(*number) +
           " passt nicht zu \"bytes\" (" + std::to_string(code) + ")";
  }
  return {};
}

std::string CheckName(const Json& entry, const std::string& nameBytes) {
  const Json* field = entry.Find("name");
  if (!field) return {};
  const Json* text = field->Find("text");
  if (!text) return {};
  const std::string* name = text->AsString();
  if (!name) return "\"name\": \"text\" ist kein Text";
  // The comparison is made on code-page bytes, so the given UTF-8 text is converted first; the
  // message shows both sides as text.
  if (ToCodePage(*name) != nameBytes) {
    return "\"name\": \"text\" " + PrintableQuoted(*name, '"') + " passt nicht zu \"bytes\" (" +
           PrintableQuoted(FromCodePage(nameBytes), '"') + ")";
  }
  return {};
}

// The record of one slot object; *error set when it cannot be taken.
std::optional<JsonRecord> RecordOf(const Json& entry, std::size_t index, std::string* error) {
  // Entries are counted from 1 in messages.
  const std::string where = "Eintrag " + std::to_string(index + 1) + ": ";
  if (!entry.AsObject()) {
    *error = where + "kein Objekt.";
    return std::nullopt;
  }
  const Json* status = entry.Find("status");
  const std::string* statusText = status ? status->AsString() : nullptr;
  if (!statusText) {
    *error = where + "\"status\" fehlt.";
    return std::nullopt;
  }
  // The entry is passed over without setting *error; the caller tells a skip from a failure by
  // whether *error is empty.
  if (*statusText != "present") return std::nullopt;

  JsonRecord result;
  const Json* slot = entry.Find("slot");
  // A missing or null "slot" leaves slot at 0.
  if (slot && !slot->IsNull()) {
    const std::int64_t* number = slot->AsInteger();
    if (!number || *number < 1 || *number > 3) {
      *error = where + "\"slot\" ist nicht 1, 2 oder 3.";
      return std::nullopt;
    }
    result.slot = static_cast<int>(*number);
  }
  const Json* bytes = entry.Find("bytes");
  const std::string* hex = bytes ? bytes->AsString() : nullptr;
  const std::optional<ConfigRecord> record = hex ? ParseHexBytes(*hex) : std::nullopt;
  if (!record) {
    *error = where + "\"bytes\" fehlt oder ist nicht 19 Bytes hexadezimal (\"00 60 06 ...\").";
    return std::nullopt;
  }
  result.record = *record;
  const DecodedConfig decoded = DecodeConfigRecord(*record);
  // The checks run in this order, and only the first disagreement is reported.
  for (const std::string& problem :
       {CheckCode(entry, "baud", decoded.baudCode),
        CheckCode(entry, "dataBits", decoded.dataBitsCode),
        CheckCode(entry, "stopBits", decoded.stopBitsCode),
        CheckCode(entry, "parity", decoded.parityCode), CheckCode(entry, "mode", decoded.modeCode),
        CheckCode(entry, "repeat", decoded.repeatCount), CheckName(entry, decoded.name)}) {
    if (!problem.empty()) {
      *error = where + problem + ".";
      return std::nullopt;
    }
  }
  return result;
}

}  // namespace

JsonRecords RecordsFromJson(std::string_view text) {
  JsonRecords result;
  std::optional<Json> json = ParseJson(text, &result.error);
  if (!json) return result;
  Json::Array entries;
  if (const Json::Array* array = json->AsArray()) {
    entries = *array;
  } else {
    entries.push_back(std::move(*json));
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::optional<JsonRecord> record = RecordOf(entries[i], i, &result.error);
    // This tests the error rather than the record, because nullopt also means a skipped entry.
    if (!result.error.empty()) {
      result.records.clear();
      return result;
    }
    if (record) result.records.push_back(*record);
  }
  return result;
}

}  // namespace slot
