// D-Bus messages as bytes on the wire, both ways: the method calls the
// volume service makes, and whatever a bus or a service sends back read
// into plain values, without any toolkit. A reply is outside input: any
// bytes are read or refused, never trusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::sys::dbus {

// One value of any D-Bus type. type is its signature ("s", "ay", "a{sv}",
// "(ii)", "v"); number holds the integer types and a boolean (0 or 1),
// text a string, an object path, a signature and the bytes of an "ay";
// items the elements of any other array, the fields of a struct, key and
// value of a dict entry, and the one value a variant holds.
struct Value {
  std::string type;
  std::uint64_t number = 0;
  std::string text;
  std::vector<Value> items;

  // The dict entry's value under key, for an array of dict entries whose
  // keys are strings or object paths; nullptr when there is none.
  const Value* Find(std::string_view key) const;
  // What a variant holds, through any number of variants.
  const Value& Unwrapped() const;
};

enum class MessageType : std::uint8_t { Invalid = 0, Call = 1, Return = 2, Error = 3, Signal = 4 };

struct Message {
  MessageType type = MessageType::Invalid;
  std::uint32_t serial = 0;
  std::uint32_t replySerial = 0;  // of a return or an error
  std::string errorName;
  std::vector<Value> body;
};

// A method call that never starts a service that is not running.
struct Call {
  std::string destination = {}, path = {}, interface = {}, member = {};
  std::uint32_t serial = 1;
  bool withOptions = false;  // one argument, a{sv}: options (below)
  std::vector<std::pair<std::string, bool>> options = {};
};
std::string EncodeCall(const Call& call);

// The largest message read; a longer one is refused unread.
inline constexpr std::size_t kMaxMessageLength = 64u << 20;

// From a message's first 16 bytes, its whole length; 0 when these cannot
// begin a message (or it would be longer than kMaxMessageLength).
std::size_t MessageLength(std::string_view start);

// A whole message, exactly MessageLength bytes; nullopt for anything the
// wire format does not allow (bad alignment padding aside).
std::optional<Message> DecodeMessage(std::string_view bytes);

}  // namespace platform::sys::dbus
