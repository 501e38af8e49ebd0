// The system bus's messages read from bytes made by hand: both byte
// orders, and what the wire format refuses (a reader that took these
// would read past a reply or recurse without end on a hostile one).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/linux/DbusMessage.h"

namespace {

using platform::sys::dbus::DecodeMessage;
using platform::sys::dbus::MessageType;

// Bytes of a message, written in either byte order.
class Bytes {
 public:
  explicit Bytes(bool big) : m_big(big) {}
  Bytes& Pad(std::size_t alignment) {
    while (m_out.size() % alignment != 0) m_out.push_back('\0');
    return *this;
  }
  Bytes& Raw(const std::string& text) {
    m_out += text;
    return *this;
  }
  Bytes& Number(std::uint64_t value, std::size_t width) {
    Pad(width);
    for (std::size_t i = 0; i < width; ++i) {
      const std::size_t shift = 8 * (m_big ? width - 1 - i : i);
      m_out.push_back(static_cast<char>(value >> shift & 0xFF));
    }
    return *this;
  }
  std::string& Out() { return m_out; }

 private:
  bool m_big;
  std::string m_out;
};

// A method return to call 7 with body signature and body bytes.
std::string Return(bool big, const std::string& signature, std::string body) {
  Bytes fields(big);
  fields.Raw(std::string("\x05\x01u\0", 4)).Number(7, 4);
  fields.Pad(8).Raw(std::string("\x08\x01g\0", 4)).Number(signature.size(), 1);
  fields.Raw(signature + '\0');
  Bytes out(big);
  out.Raw(big ? "B" : "l").Number(2, 1).Number(0, 1).Number(1, 1);
  out.Number(body.size(), 4).Number(5, 4).Number(fields.Out().size(), 4);
  out.Raw(fields.Out()).Pad(8).Raw(body);
  return out.Out();
}

TEST(DbusMessage, ReadsBothByteOrdersAlike) {
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    Bytes body(big);
    body.Number(0x0102030405060708u, 8).Number(4, 4).Raw(std::string("sdx1\0", 5));
    const auto message = DecodeMessage(Return(big, "ts", body.Out()));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->type, MessageType::Return);
    EXPECT_EQ(message->serial, 5u);
    EXPECT_EQ(message->replySerial, 7u);
    ASSERT_EQ(message->body.size(), 2u);
    EXPECT_EQ(message->body[0].number, 0x0102030405060708u);
    EXPECT_EQ(message->body[1].text, "sdx1");
  }
}

// Variants nested depth deep around one byte: the bus allows 64.
std::string NestedVariants(int depth) {
  std::string body;
  for (int i = 1; i < depth; ++i) body += std::string("\x01v\0", 3);
  return body + std::string("\x01y\0\x2A", 4);
}

TEST(DbusMessage, RefusesWhatTheWireFormatDoesNot) {
  const std::string good = Return(false, "bs", std::string("\x01\0\0\0\x02\0\0\0ab\0", 11));
  ASSERT_TRUE(DecodeMessage(good));
  ASSERT_TRUE(DecodeMessage(Return(false, "v", NestedVariants(64))));
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"one byte short", good.substr(0, good.size() - 1)},
      {"one byte more", good + '\0'},
      {"a boolean of 2", Return(false, "b", std::string("\x02\0\0\0", 4))},
      {"a string without its NUL", Return(false, "s", std::string("\x02\0\0\0abc", 7))},
      {"a string past the end", Return(false, "s", std::string("\x09\0\0\0ab\0", 7))},
      {"an array past the end", Return(false, "ay", std::string("\x09\0\0\0ab\0", 7))},
      {"a variant of two types", Return(false, "v", std::string("\x02yy\0\x01\x02", 6))},
      {"a bad signature", Return(false, "a{vs}", std::string("\0\0\0\0", 4))},
      {"variants nested 65 deep", Return(false, "v", NestedVariants(65))},
      {"no message at all", std::string(16, 'x')},
  };
  for (const auto& c : cases) EXPECT_FALSE(DecodeMessage(c.bytes)) << c.what;
}

}  // namespace
