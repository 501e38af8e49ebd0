// A small JSON value for the tool's --json output and the files
// `write --from` reads back: objects keep their keys in the order they
// were added.
#pragma once

#include <cstdint>
#include <optional>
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

  // The member of an object; nullptr when there is none or this is no
  // object.
  const Json* Find(std::string_view key) const;
  const std::string* AsString() const { return std::get_if<std::string>(&m_value); }
  const std::int64_t* AsInteger() const { return std::get_if<std::int64_t>(&m_value); }
  const bool* AsBool() const { return std::get_if<bool>(&m_value); }
  const Array* AsArray() const { return std::get_if<Array>(&m_value); }
  const Object* AsObject() const { return std::get_if<Object>(&m_value); }
  bool IsNull() const { return std::holds_alternative<std::monostate>(m_value); }

  // Objects are equal when they hold the same keys with equal values,
  // whatever their order.
  friend bool operator==(const Json& a, const Json& b);

  // Indented by two spaces a level. Text that is not UTF-8 has its stray
  // bytes replaced by U+FFFD, so the output always parses; the characters
  // a terminal could act on (IsTerminalControl) are written as \uXXXX.
  std::string Dump() const;

 private:
  void DumpTo(std::string* out, int depth) const;
  std::variant<std::monostate, bool, std::int64_t, std::string, Object, Array> m_value;
};

// Reads JSON text: the value, or nullopt with *error set (German, with the
// line). Numbers must be integers; strings must be valid UTF-8 and their
// \u escapes pairs of surrogates where they need them. Refused: more than
// 64 objects and arrays inside each other, a name twice in one object
// (readers differ on which one counts), and anything but white space
// after the value.
std::optional<Json> ParseJson(std::string_view text, std::string* error);

// The JSON string literal of text, quotes included, as Dump writes it.
std::string JsonString(std::string_view text);

}  // namespace slot
