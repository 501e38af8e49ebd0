/*
 * Encodes D-Bus method calls into little-endian wire bytes and decodes received messages into
 * trees of Value. Reader walks a byte view with a cursor, aligns each value to its type's boundary
 * counted from the message start, and recurses through arrays, structs, dict entries and variants,
 * bounded by nesting depth and a per-message value count. SingleTypeEnd splits a signature into
 * complete types, which drives both signature checks and the field-by-field reads. Writer appends
 * bytes and padding, then back-patches lengths with PutU32 once they are known. A caller first
 * gives MessageLength the first 16 bytes to learn how many to collect; DecodeMessage then needs
 * exactly that many.
 */
#include "platform/linux/DbusMessage.h"

#include <utility>

namespace platform::sys::dbus {
namespace {

// Containers (arrays, structs, dict entries, variants) nested deeper than
// the bus itself allows are refused.
constexpr int kMaxDepth = 64;
// Values read from one message: bounds the memory a reply of small
// elements can ask for.
constexpr std::size_t kMaxValues = 1u << 20;
// Endianness, type, flags and version bytes, then body length, serial and header-field array
// length as 32-bit numbers; that last length sits at offset 12.
constexpr std::size_t kFixedHeader = 16;

// Only these may be dict entry keys; 'v' is a complete single type but not a basic one.
constexpr std::string_view kBasicTypes = "ybnqiuxtdhsog";

bool IsBasic(char code) {
  return kBasicTypes.find(code) != std::string_view::npos;
}

// The end of the one complete type that starts at at; npos when none does.
std::size_t SingleTypeEnd(std::string_view signature, std::size_t at, int depth) {
  // The depth bound stops runaway recursion on deeply nested signatures.
  if (at >= signature.size() || depth > kMaxDepth) return std::string_view::npos;
  const char code = signature[at];
  if (IsBasic(code) || code == 'v') return at + 1;
  if (code == 'a') {
    // A dict entry counts two levels, array and entry. For "a{sv}": key 's' at 2, value 'v' from 3
    // ends at 4, signature[4] is '}', so the result is 5.
    if (at + 1 < signature.size() && signature[at + 1] == '{') {
      if (at + 2 >= signature.size() || !IsBasic(signature[at + 2])) return std::string_view::npos;
      const std::size_t end = SingleTypeEnd(signature, at + 3, depth + 2);
      if (end >= signature.size() || signature[end] != '}') return std::string_view::npos;
      return end + 1;
    }
    return SingleTypeEnd(signature, at + 1, depth + 1);
  }
  if (code == '(') {
    std::size_t next = at + 1;
    // An empty struct "()" is not a type.
    if (next < signature.size() && signature[next] == ')') return std::string_view::npos;
    while (next < signature.size() && signature[next] != ')') {
      next = SingleTypeEnd(signature, next, depth + 1);
      if (next == std::string_view::npos) return next;
    }
    // A struct that never closes has no end.
    return next < signature.size() ? next + 1 : std::string_view::npos;
  }
  return std::string_view::npos;
}

// A signature made of complete types only, within the bus's limit of 255.
bool IsValidSignature(std::string_view signature) {
  if (signature.size() > 255) return false;
  for (std::size_t at = 0; at < signature.size();) {
    at = SingleTypeEnd(signature, at, 0);
    if (at == std::string_view::npos) return false;
  }
  return true;
}

// The default of 4 covers b, i, u, h, and also s, o and a, whose values begin with a 32-bit
// length.
std::size_t Alignment(char code) {
  switch (code) {
    case 'y':
    case 'g':
    case 'v':
      return 1;
    case 'n':
    case 'q':
      return 2;
    case 'x':
    case 't':
    case 'd':
    case '(':
    case '{':
      return 8;
    default:
      return 4;
  }
}

class Reader {
 public:
  Reader(std::string_view bytes, bool bigEndian) : m_bytes(bytes), m_big(bigEndian) {}

  std::size_t Position() const { return m_at; }
  void Seek(std::size_t at) { m_at = at; }

  bool Align(std::size_t alignment) {
    // Rounds up: at 5 with alignment 4, (5 + 3) / 4 * 4 = 8. Fails if the padding would pass the
    // end.
    const std::size_t next = (m_at + alignment - 1) / alignment * alignment;
    if (next > m_bytes.size()) return false;
    m_at = next;
    return true;
  }

  bool Number(std::size_t width, std::uint64_t* value) {
    if (!Align(width) || m_bytes.size() - m_at < width) return false;
    *value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      // Builds the value from its most significant byte: little-endian bytes 0x34 0x12 read index
      // 1 then 0, giving 0x1234.
      const auto byte = static_cast<std::uint8_t>(m_bytes[m_at + (m_big ? i : width - 1 - i)]);
      *value = *value << 8 | byte;
    }
    m_at += width;
    return true;
  }

  // count bytes and the NUL after them.
  bool Text(std::size_t count, std::string* text) {
    // Needs count bytes plus a NUL inside the view; the `<=` leaves room for that NUL. A NUL
    // within the text is refused.
    if (m_bytes.size() - m_at <= count || m_bytes[m_at + count] != '\0') return false;
    const std::string_view part = m_bytes.substr(m_at, count);
    if (part.find('\0') != std::string_view::npos) return false;
    text->assign(part);
    m_at += count + 1;
    return true;
  }

  bool Read(std::string_view type, Value* value, int depth) {
    // The count spans the whole message, nested values included, so many small elements cannot
    // grow memory without bound.
    if (depth > kMaxDepth || ++m_values > kMaxValues) return false;
    value->type.assign(type);
    std::uint64_t length = 0;
    switch (type[0]) {
      case 'y':
        return Number(1, &value->number);
      case 'b':
        // A boolean travels as 32 bits but may only be 0 or 1.
        return Number(4, &value->number) && value->number <= 1;
      case 'n':
      case 'q':
        return Number(2, &value->number);
      case 'i':
      case 'u':
      case 'h':
        return Number(4, &value->number);
      case 'x':
      case 't':
      case 'd':
        return Number(8, &value->number);
      case 's':
      case 'o':
        // Strings and object paths: a 32-bit length, the bytes, a NUL.
        return Number(4, &length) && Text(length, &value->text);
      case 'g':
        // Signatures carry a one-byte length and must themselves be valid.
        return Number(1, &length) && Text(length, &value->text) && IsValidSignature(value->text);
      case 'v': {
        std::string inner;
        // The variant's own signature must be exactly one complete type; its value becomes the
        // single item.
        if (!Number(1, &length) || !Text(length, &inner) || inner.empty() ||
            SingleTypeEnd(inner, 0, depth + 1) != inner.size()) {
          return false;
        }
        value->items.emplace_back();
        return Read(inner, &value->items.back(), depth + 1);
      }
      case 'a':
        // Callers pass one complete type, so the rest after 'a' is the element type.
        return Array(type.substr(1), value, depth);
      case '(':
      case '{':
        // Strips the brackets: "(ii)" reads the fields "ii".
        return Fields(type.substr(1, type.size() - 2), value, depth);
      default:
        return false;
    }
  }

 private:
  bool Array(std::string_view element, Value* value, int depth) {
    std::uint64_t length = 0;
    // Arrays are capped at 64 MiB; the padding to the element's alignment comes after the length,
    // even for an empty array, and is not counted in it.
    if (!Number(4, &length) || length > (64u << 20) || !Align(Alignment(element[0]))) return false;
    if (m_bytes.size() - m_at < length) return false;
    const std::size_t end = m_at + length;
    // A byte array is kept as raw text, not one Value per byte.
    if (element == "y") {
      value->text.assign(m_bytes.substr(m_at, length));
      m_at = end;
      return true;
    }
    while (m_at < end) {
      value->items.emplace_back();
      if (!Read(element, &value->items.back(), depth + 1)) return false;
    }
    // The last element must end exactly where the array does.
    return m_at == end;
  }

  bool Fields(std::string_view fields, Value* value, int depth) {
    // Structs and dict entries start on an 8-byte boundary.
    if (!Align(8)) return false;
    for (std::size_t at = 0; at < fields.size();) {
      const std::size_t end = SingleTypeEnd(fields, at, depth + 1);
      if (end == std::string_view::npos) return false;
      value->items.emplace_back();
      if (!Read(fields.substr(at, end - at), &value->items.back(), depth + 1)) return false;
      at = end;
    }
    return true;
  }

  std::string_view m_bytes;
  bool m_big;
  std::size_t m_at = 0;
  std::size_t m_values = 0;
};

class Writer {
 public:
  std::string& Bytes() { return m_out; }
  void Align(std::size_t alignment) {
    while (m_out.size() % alignment != 0) m_out.push_back('\0');
  }
  void Byte(std::uint8_t value) { m_out.push_back(static_cast<char>(value)); }
  // Always little-endian, matching the 'l' marker EncodeCall writes.
  void U32(std::uint32_t value) {
    Align(4);
    for (int i = 0; i < 4; ++i) Byte(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  // Patches bytes already written, without alignment.
  void PutU32(std::size_t at, std::size_t value) {
    for (int i = 0; i < 4; ++i) m_out[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
  }
  void String(std::string_view text) {
    U32(static_cast<std::uint32_t>(text.size()));
    m_out.append(text);
    Byte(0);
  }
  void Signature(std::string_view text) {
    Byte(static_cast<std::uint8_t>(text.size()));
    m_out.append(text);
    Byte(0);
  }
  // A header field: (yv) of a string-like value.
  void Field(std::uint8_t code, std::string_view type, std::string_view text) {
    // Each header field is a struct and so starts on 8.
    Align(8);
    Byte(code);
    Signature(type);
    if (type == "g") {
      Signature(text);
    } else {
      String(text);
    }
  }

 private:
  std::string m_out;
};

}  // namespace

// First matching entry wins; the scan is linear.
const Value* Value::Find(std::string_view key) const {
  for (const Value& entry : items) {
    if (entry.type.starts_with('{') && entry.items.size() == 2 && entry.items[0].text == key) {
      return &entry.items[1];
    }
  }
  return nullptr;
}

const Value& Value::Unwrapped() const {
  const Value* value = this;
  while (value->type == "v" && value->items.size() == 1) value = &value->items[0];
  return *value;
}

// Header fields are written first, then their byte count after the fixed 16 is patched at offset
// 12, padding to 8 follows, and the body length is patched at offset 4 last.
std::string EncodeCall(const Call& call) {
  Writer out;
  out.Byte('l');
  out.Byte(static_cast<std::uint8_t>(MessageType::Call));
  out.Byte(0x2);  // NO_AUTO_START
  out.Byte(1);    // protocol version
  out.U32(0);     // body length, below
  out.U32(call.serial);
  out.U32(0);  // length of the header fields, below
  out.Field(1, "o", call.path);
  out.Field(6, "s", call.destination);
  out.Field(2, "s", call.interface);
  out.Field(3, "s", call.member);
  // The body signature field appears only when there is a body.
  if (call.withOptions) out.Field(8, "g", "a{sv}");
  out.PutU32(12, out.Bytes().size() - kFixedHeader);
  out.Align(8);
  const std::size_t body = out.Bytes().size();
  if (call.withOptions) {
    // A placeholder length, patched once the entries are written. The array length counts from the
    // first entry, after padding to 8: one entry ("x", true) takes 4+1+1 for the string, 3 for
    // signature "b", 3 of padding and 4 for the value, so 16.
    out.U32(0);
    const std::size_t lengthAt = out.Bytes().size() - 4;
    out.Align(8);
    const std::size_t first = out.Bytes().size();
    for (const auto& [key, flag] : call.options) {
      out.Align(8);
      out.String(key);
      out.Signature("b");
      out.U32(flag ? 1 : 0);
    }
    out.PutU32(lengthAt, out.Bytes().size() - first);
  }
  out.PutU32(4, out.Bytes().size() - body);
  return std::move(out.Bytes());
}

std::size_t MessageLength(std::string_view start) {
  // 'l' marks little-endian, 'B' big-endian; byte 3 must be protocol version 1.
  if (start.size() < kFixedHeader || (start[0] != 'l' && start[0] != 'B') || start[3] != 1) {
    return 0;
  }
  Reader reader(start.substr(0, kFixedHeader), start[0] == 'B');
  std::uint64_t body = 0, serial = 0, fields = 0;
  reader.Seek(4);
  if (!reader.Number(4, &body) || !reader.Number(4, &serial) || !reader.Number(4, &fields)) {
    return 0;
  }
  // Each part is capped before the sum, so the sum cannot overflow.
  if (body > kMaxMessageLength || fields > kMaxMessageLength) return 0;
  // The header fields are padded to 8 before the body: 16 + 100 field bytes is 116, rounded to
  // 120, plus the body.
  const std::uint64_t total = (kFixedHeader + fields + 7) / 8 * 8 + body;
  return total > kMaxMessageLength ? 0 : static_cast<std::size_t>(total);
}

std::optional<Message> DecodeMessage(std::string_view bytes) {
  const std::size_t length = MessageLength(bytes);
  // Trailing or missing bytes are refused.
  if (length == 0 || length != bytes.size()) return std::nullopt;
  Reader reader(bytes, bytes[0] == 'B');
  Message message;
  std::uint64_t serial = 0;
  reader.Seek(8);
  // A serial of 0 is not allowed.
  if (!reader.Number(4, &serial) || serial == 0) return std::nullopt;
  message.serial = static_cast<std::uint32_t>(serial);
  const auto type = static_cast<std::uint8_t>(bytes[1]);
  // An unknown type code leaves the type Invalid without refusing the message.
  if (type >= 1 && type <= 4) message.type = static_cast<MessageType>(type);

  Value fields;
  // The reader is now at 12, where the header-field array's length begins.
  if (!reader.Read("a(yv)", &fields, 0)) return std::nullopt;
  std::string signature;
  for (const Value& field : fields.items) {
    const Value& value = field.items[1].Unwrapped();
    // Code 4 is the error name, 5 the reply serial and 8 the body signature; any of these with the
    // wrong type refuses the whole message.
    switch (field.items[0].number) {
      case 4:
        if (value.type != "s") return std::nullopt;
        message.errorName = value.text;
        break;
      case 5:
        if (value.type != "u") return std::nullopt;
        message.replySerial = static_cast<std::uint32_t>(value.number);
        break;
      case 8:
        if (value.type != "g") return std::nullopt;
        signature = value.text;
        break;
      default:
        break;  // fields of no use here, known or not
    }
  }
  // The body starts on an 8-byte boundary.
  if (!reader.Align(8)) return std::nullopt;
  // The signature passed IsValidSignature when read, so each step finds a complete type; each
  // becomes one body value, and no signature field means an empty body.
  for (std::size_t at = 0; at < signature.size();) {
    const std::size_t end = SingleTypeEnd(signature, at, 0);
    message.body.emplace_back();
    if (!reader.Read(std::string_view(signature).substr(at, end - at), &message.body.back(), 0)) {
      return std::nullopt;
    }
    at = end;
  }
  // Bytes left over after the body make the message invalid.
  if (reader.Position() != bytes.size()) return std::nullopt;
  return message;
}

}  // namespace platform::sys::dbus
