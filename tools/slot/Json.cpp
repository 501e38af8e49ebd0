#include "tools/slot/Json.h"

#include <cstdio>

#include "tools/slot/Text.h"

namespace slot {
namespace {

void Indent(std::string* out, int depth) {
  out->push_back('\n');
  out->append(static_cast<std::size_t>(depth) * 2, ' ');
}

}  // namespace

Json& Json::Add(std::string key, Json value) {
  if (!std::holds_alternative<Object>(m_value)) m_value = Object{};
  std::get<Object>(m_value).emplace_back(std::move(key), std::move(value));
  return *this;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c < 0x20 || c == 0x7F) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04X", c);
        out += buffer;
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    if (const std::size_t length = Utf8SequenceLength(text, i); length > 0) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out += "\xEF\xBF\xBD";  // U+FFFD for a stray byte
      ++i;
    }
  }
  return out + "\"";
}

std::string Json::Dump() const {
  std::string out;
  DumpTo(&out, 0);
  out.push_back('\n');
  return out;
}

void Json::DumpTo(std::string* out, int depth) const {
  if (std::holds_alternative<std::monostate>(m_value)) {
    *out += "null";
  } else if (const bool* b = std::get_if<bool>(&m_value)) {
    *out += *b ? "true" : "false";
  } else if (const std::int64_t* n = std::get_if<std::int64_t>(&m_value)) {
    *out += std::to_string(*n);
  } else if (const std::string* s = std::get_if<std::string>(&m_value)) {
    *out += JsonString(*s);
  } else if (const Object* object = std::get_if<Object>(&m_value)) {
    if (object->empty()) {
      *out += "{}";
      return;
    }
    *out += '{';
    for (std::size_t i = 0; i < object->size(); ++i) {
      if (i > 0) *out += ',';
      Indent(out, depth + 1);
      *out += JsonString((*object)[i].first) + ": ";
      (*object)[i].second.DumpTo(out, depth + 1);
    }
    Indent(out, depth);
    *out += '}';
  } else if (const Array* array = std::get_if<Array>(&m_value)) {
    if (array->empty()) {
      *out += "[]";
      return;
    }
    *out += '[';
    for (std::size_t i = 0; i < array->size(); ++i) {
      if (i > 0) *out += ',';
      Indent(out, depth + 1);
      (*array)[i].DumpTo(out, depth + 1);
    }
    Indent(out, depth);
    *out += ']';
  }
}

}  // namespace slot
