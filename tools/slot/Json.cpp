/*
 * Implements the Json value and its reader. Add and the constructors build values; Dump writes
 * them through the recursive DumpTo, which uses JsonString for every string and key. Parser is a
 * recursive-descent reader over one string_view that keeps a single position and the first failure
 * message; ParseJson runs it once per text. Find looks up object members in order, and operator==
 * builds on Find so that objects compare regardless of key order.
 */
#include "tools/slot/Json.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/CodePage.h"
#include "tools/slot/Text.h"

namespace slot {
namespace {

void Indent(std::string* out, int depth) {
  out->push_back('\n');
  out->append(static_cast<std::size_t>(depth) * 2, ' ');
}

}  // namespace

Json& Json::Add(std::string key, Json value) {
  // Any non-object value, null included, is first replaced by an empty object, so Json().Add("a",
  // 1) gives {"a": 1}. Keys are appended without checking for repeats, and Find returns the first
  // match.
  if (!std::holds_alternative<Object>(m_value)) m_value = Object{};
  std::get<Object>(m_value).emplace_back(std::move(key), std::move(value));
  return *this;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < text.size()) {
    // The loop walks one UTF-8 sequence at a time; a length of 0 marks a byte that starts no valid
    // sequence.
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD for a stray byte
      ++i;
      continue;
    }
    const char32_t c = Utf8CodePointAt(text, i);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (IsTerminalControl(c)) {
      // Still the same string to a JSON reader, but nothing a terminal
      // showing the output could act on.
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
      out += buffer;
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out + "\"";
}

std::string Json::Dump() const {
  std::string out;
  DumpTo(&out, 0);
  // Dump ends the text with one newline; DumpTo adds none, because it is also used for nested
  // values.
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
    // Empty containers stay on one line. Otherwise each member goes on its own line at depth + 1
    // and the closer at depth, so {"a": [1]} dumps on five lines indented by 0, 2, 4, 2 and 0
    // spaces.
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

namespace slot {
namespace {

// Containers nested deeper than this are refused, which also bounds the recursion through Value,
// ObjectValue and ArrayValue.
constexpr int kMaxDepth = 64;

// m_pos only moves forward, except when a duplicate name is reported. m_error holds the first
// failure message, and Document turns it into the caller's error.
class Parser {
 public:
  explicit Parser(std::string_view text) : m_text(text) {}

  // Text left after the value is an error. Up to 16 bytes of it are shown, cut back while the next
  // byte is a UTF-8 continuation byte, so the excerpt ends on a character boundary; " …" is added
  // when more text follows.
  std::optional<Json> Document(std::string* error) {
    std::optional<Json> value = Value(0);
    SkipSpace();
    if (value && m_pos != m_text.size()) {
      std::size_t shown = std::min<std::size_t>(16, m_text.size() - m_pos);
      // Cut at a character's start, not inside it.
      while (shown > 1 && m_pos + shown < m_text.size() &&
             (static_cast<unsigned char>(m_text[m_pos + shown]) & 0xC0) == 0x80) {
        --shown;
      }
      const std::string_view rest = m_text.substr(m_pos, shown);
      m_error = "nach dem Ende des JSON-Werts folgt noch Text (" + PrintableQuoted(rest, '"') +
                (m_text.size() - m_pos > rest.size() ? " …)" : ")");
      value.reset();
    }
    // The line is counted up to m_pos, where parsing stopped.
    if (!value) *error = "JSON-Fehler in Zeile " + std::to_string(Line()) + ": " + m_error + ".";
    return value;
  }

 private:
  std::optional<Json> Value(int depth) {
    SkipSpace();
    if (m_pos >= m_text.size()) return Fail("unerwartetes Ende");
    const char c = m_text[m_pos];
    if (c == '{') return ObjectValue(depth);
    if (c == '[') return ArrayValue(depth);
    if (c == '"') {
      std::optional<std::string> s = String();
      if (!s) return std::nullopt;
      return Json(std::move(*s));
    }
    if (Word("true")) return Json(true);
    if (Word("false")) return Json(false);
    if (Word("null")) return Json();
    if (c == '-' || (c >= '0' && c <= '9')) return Number();
    return Fail("unerwartetes Zeichen");
  }

  // depth: the objects and arrays around this one.
  std::optional<Json> ObjectValue(int depth) {
    // The top-level value has depth 0, so containers at depths 0 to 63 pass and the 65th nested
    // one fails.
    if (depth >= kMaxDepth) return Fail("zu tief verschachtelt (mehr als 64 Ebenen)");
    ++m_pos;
    Json::Object members;
    std::set<std::string> names;
    SkipSpace();
    if (Take('}')) return Json(std::move(members));
    for (;;) {
      SkipSpace();
      if (m_pos >= m_text.size() || m_text[m_pos] != '"') return Fail("ein Name fehlt");
      const std::size_t keyStart = m_pos;
      std::optional<std::string> key = String();
      if (!key) return std::nullopt;
      // Readers differ on which of two equal names counts; a value edited
      // in one of them must not be passed over.
      if (!names.insert(*key).second) {
        // Moving back to the name makes Line() report the line where the repeated name starts.
        m_pos = keyStart;
        m_error = "der Name " + PrintableQuoted(*key, '"') + " steht doppelt im selben Objekt";
        return std::nullopt;
      }
      SkipSpace();
      if (!Take(':')) return Fail("':' fehlt");
      std::optional<Json> value = Value(depth + 1);
      if (!value) return std::nullopt;
      members.emplace_back(std::move(*key), std::move(*value));
      SkipSpace();
      if (Take('}')) return Json(std::move(members));
      if (!Take(',')) return Fail("',' oder '}' fehlt");
    }
  }

  std::optional<Json> ArrayValue(int depth) {
    if (depth >= kMaxDepth) return Fail("zu tief verschachtelt (mehr als 64 Ebenen)");
    ++m_pos;
    Json::Array items;
    SkipSpace();
    if (Take(']')) return Json(std::move(items));
    for (;;) {
      std::optional<Json> value = Value(depth + 1);
      if (!value) return std::nullopt;
      items.push_back(std::move(*value));
      SkipSpace();
      if (Take(']')) return Json(std::move(items));
      if (!Take(',')) return Fail("',' oder ']' fehlt");
    }
  }

  std::optional<Json> Number() {
    const std::size_t start = m_pos;
    if (m_text[m_pos] == '-') ++m_pos;
    std::int64_t value = 0;
    std::size_t digits = 0;
    while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
      // At most 15 digits keeps value * 10 far below the int64 limit, so the loop cannot overflow.
      if (++digits > 15) return Fail("Zahl zu groß");
      value = value * 10 + (m_text[m_pos++] - '0');
    }
    if (digits == 0) return Fail("Zahl erwartet");
    // A lone 0 or -0 passes; 01 and -01 are refused.
    if (digits > 1 && m_text[start + (m_text[start] == '-' ? 1 : 0)] == '0') {
      return Fail("Zahl mit führender Null");
    }
    // Fractions and exponents are refused rather than truncated, so 1.5 is an error and not 1.
    if (m_pos < m_text.size() &&
        (m_text[m_pos] == '.' || m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
      return Fail("nur ganze Zahlen sind erlaubt");
    }
    return Json(m_text[start] == '-' ? -value : value);
  }

  std::optional<std::uint32_t> Hex4() {
    // At least four characters must remain. m_pos advances even past a bad digit, which only
    // affects the line reported for the error.
    if (m_text.size() - m_pos < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = m_text[m_pos++];
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    return value;
  }

  // Called with m_pos on the opening quote; on success it returns with m_pos after the closing
  // quote. Raw bytes below 0x20 are refused, and other bytes are copied only as whole, valid UTF-8
  // sequences.
  std::optional<std::string> String() {
    ++m_pos;
    std::string out;
    for (;;) {
      if (m_pos >= m_text.size()) return FailText("Zeichenkette ohne Ende");
      const auto c = static_cast<unsigned char>(m_text[m_pos]);
      if (c == '"') {
        ++m_pos;
        return out;
      }
      if (c < 0x20) return FailText("Steuerzeichen in einer Zeichenkette");
      if (c != '\\') {
        const std::size_t length = Utf8SequenceLength(m_text, m_pos);
        if (length == 0) return FailText("kein gültiges UTF-8");
        out.append(m_text.substr(m_pos, length));
        m_pos += length;
        continue;
      }
      if (++m_pos >= m_text.size()) return FailText("Zeichenkette ohne Ende");
      const char escape = m_text[m_pos++];
      switch (escape) {
        case '"':
        case '\\':
        case '/':
          out += escape;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::optional<std::uint32_t> code = Hex4();
          if (!code) return FailText("\\u ohne vier Hex-Ziffern");
          if (*code >= 0xDC00 && *code <= 0xDFFF) return FailText("einzelnes Surrogat");
          if (*code >= 0xD800 && *code <= 0xDBFF) {
            if (!Word("\\u")) return FailText("einzelnes Surrogat");
            const std::optional<std::uint32_t> low = Hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return FailText("einzelnes Surrogat");
            *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
          }
          AppendUtf8(out, static_cast<char32_t>(*code));
          break;
        }
        default:
          return FailText("unbekanntes Escape");
      }
    }
  }

  void SkipSpace() {
    while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' ||
                                     m_text[m_pos] == '\n' || m_text[m_pos] == '\r')) {
      ++m_pos;
    }
  }
  bool Take(char c) {
    if (m_pos < m_text.size() && m_text[m_pos] == c) {
      ++m_pos;
      return true;
    }
    return false;
  }
  bool Word(std::string_view word) {
    if (m_text.substr(m_pos, word.size()) != word) return false;
    m_pos += word.size();
    return true;
  }
  // Only the first message is kept, so the innermost cause survives as the failure unwinds.
  std::nullopt_t Fail(const char* what) {
    if (m_error.empty()) m_error = what;
    return std::nullopt;
  }
  std::nullopt_t FailText(const char* what) { return Fail(what); }
  std::size_t Line() const {
    std::size_t line = 1;
    // Counts the newlines before m_pos; the min guards a position past the end.
    for (std::size_t i = 0; i < std::min(m_pos, m_text.size()); ++i) line += m_text[i] == '\n';
    return line;
  }

  std::string_view m_text;
  std::size_t m_pos = 0;
  std::string m_error;
};

}  // namespace

// A linear search in insertion order; with repeated keys the first one wins.
const Json* Json::Find(std::string_view key) const {
  const Object* object = AsObject();
  if (!object) return nullptr;
  for (const auto& [name, value] : *object) {
    if (name == key) return &value;
  }
  return nullptr;
}

bool operator==(const Json& a, const Json& b) {
  const Json::Object* left = a.AsObject();
  const Json::Object* right = b.AsObject();
  // Non-objects compare through the variant. Arrays then compare element by element with this
  // operator, so objects inside arrays also ignore key order.
  if (!left || !right) return a.m_value == b.m_value;
  if (left->size() != right->size()) return false;
  for (const auto& [key, value] : *left) {
    const Json* other = b.Find(key);
    if (!other || !(*other == value)) return false;
  }
  return true;
}

std::optional<Json> ParseJson(std::string_view text, std::string* error) {
  // A fresh Parser is made for each call, so no position or message carries over between texts.
  return Parser(text).Document(error);
}

}  // namespace slot
