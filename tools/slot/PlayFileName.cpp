/*
 * Turns a UTF-8 file name into the logger's code-page bytes, with a German message on failure, and
 * checks byte names against the naming rules. ToPlayFileName checks in order that the name is
 * valid UTF-8, that every character exists in the code page, that no control byte is present and
 * that the bytes fit kNameFieldSize. FollowsNameRules works on bytes already converted, using the
 * allowed set that IsAllowed builds from AllowedNameCharacters. NameRulesSummary writes those same
 * rules as text.
 */
#include "tools/slot/PlayFileName.h"

#include <algorithm>
#include <vector>

#include "config/ConfigRecord.h"
#include "platform/CodePage.h"
#include "tools/slot/Captions.h"
#include "tools/slot/Text.h"

namespace slot {
namespace {

constexpr std::size_t kMaxBaseName = 8;
constexpr std::size_t kMaxExtension = 3;

// The first character of utf8 that the code page lacks; "" when none.
std::string FirstUnmappable(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    // A byte that starts no valid sequence is taken alone, so the loop always advances.
    const std::size_t length = std::max<std::size_t>(1, Utf8SequenceLength(utf8, i));
    const std::string_view character = utf8.substr(i, length);
    // '?' is the code page's stand-in for what it lacks.
    if (character != "?" && ToCodePage(character) == "?") return std::string(character);
    i += length;
  }
  return {};
}

bool IsAllowed(char byte) {
  // Built once, on first use, from the code-page bytes of every allowed character, so each name
  // byte is checked with a single search.
  static const std::string allowed = [] {
    std::string bytes;
    for (const std::string& character : AllowedNameCharacters()) bytes += ToCodePage(character);
    return bytes;
  }();
  return allowed.find(byte) != std::string::npos;
}

}  // namespace

PlayFileName ToPlayFileName(std::string_view utf8) {
  const std::string shown = PrintableQuoted(utf8);
  // The first failing check returns empty bytes together with its message.
  if (!IsValidUtf8(utf8)) return {{}, "Der Dateiname " + shown + " ist kein gültiger Text."};
  if (const std::string missing = FirstUnmappable(utf8); !missing.empty()) {
    return {{},
            "Der Dateiname " + shown + " enthält " + PrintableQuoted(missing) +
                ", das es im Zeichensatz Windows-1252 des Loggers nicht gibt."};
  }
  std::string bytes = ToCodePage(utf8);
  // 0x01 pads the field and 0x00 ends it: either would cut the name.
  const auto control = std::find_if(bytes.begin(), bytes.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    // The five bytes the code page leaves undefined stand for C1 controls.
    return b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
  });
  if (control != bytes.end()) {
    return {{},
            "Der Dateiname " + shown + " enthält ein Steuerzeichen (" +
                HexCode(static_cast<unsigned char>(*control)) + ")."};
  }
  // The length is counted in code-page bytes, after conversion.
  if (bytes.size() > kNameFieldSize) {
    return {{},
            "Der Dateiname " + shown + " ist " + std::to_string(bytes.size()) +
                " Bytes lang; das Namensfeld fasst höchstens " + std::to_string(kNameFieldSize) +
                "."};
  }
  return {std::move(bytes), {}};
}

bool FollowsNameRules(std::string_view bytes) {
  // The first dot splits the name, and everything after it, further dots included, is checked as
  // the extension. An empty part fails, so ".TXT" and "NAME." are refused, as is a base longer
  // than eight or an extension longer than three.
  const std::size_t dot = bytes.find('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view base = bytes.substr(0, dot);
  const std::string_view extension = bytes.substr(dot + 1);
  const auto allowed = [](std::string_view part, std::size_t max) {
    return !part.empty() && part.size() <= max && std::all_of(part.begin(), part.end(), IsAllowed);
  };
  return allowed(base, kMaxBaseName) && allowed(extension, kMaxExtension);
}

std::string NameRulesSummary() {
  const std::vector<std::string> lines = NameRuleLines();
  // Only the first rule line is used, followed by each allowed character, separated by spaces.
  std::string summary = lines.empty() ? std::string() : lines.front();
  summary += ", zulässige Zeichen:";
  for (const std::string& character : AllowedNameCharacters()) summary += " " + character;
  return summary;
}

}  // namespace slot
