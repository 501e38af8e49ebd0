// A small JSON value for the tool's --json output: objects keep their
// keys in the order they were added.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace slot {

class Json {
 public:
  using Object = std::vector<std::pair<std::string, Json>>;
  using Array = std::vector<Json>;

  Json() = default;                                            // null
  Json(bool value) : m_value(value) {}                         // NOLINT: values read as JSON
  Json(std::int64_t value) : m_value(value) {}                 // NOLINT
  Json(int value) : m_value(std::int64_t{value}) {}            // NOLINT
  Json(std::uint32_t value) : m_value(std::int64_t{value}) {}  // NOLINT
  Json(std::string value) : m_value(std::move(value)) {}       // NOLINT
  Json(const char* value) : m_value(std::string(value)) {}     // NOLINT
  Json(Object value) : m_value(std::move(value)) {}            // NOLINT
  Json(Array value) : m_value(std::move(value)) {}             // NOLINT

  // Adds a member to an object.
  Json& Add(std::string key, Json value);

  // Indented by two spaces a level. Text that is not UTF-8 has its stray
  // bytes replaced by U+FFFD, so the output always parses.
  std::string Dump() const;

 private:
  void DumpTo(std::string* out, int depth) const;
  std::variant<std::monostate, bool, std::int64_t, std::string, Object, Array> m_value;
};

// The JSON string literal of text, quotes included.
std::string JsonString(std::string_view text);

}  // namespace slot
