// Any bytes as a message from the system bus, read as udisks2's object list
// would be: the reader ends, takes only a message exactly as long as its
// header says, and the block devices it finds name an object each. The
// first bytes also make a method call, which reads back as what was asked.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/linux/DbusMessage.h"
#include "platform/linux/UdisksObjects.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  using namespace platform::sys;

  const auto message = dbus::DecodeMessage(bytes);
  if (message) {
    FUZZ_CHECK(dbus::MessageLength(bytes) == size);
    FUZZ_CHECK(message->serial != 0);
    if (!message->body.empty()) {
      const dbus::Value& objects = message->body[0];
      std::set<std::string> paths;
      for (const dbus::Value& object : objects.items) {
        if (object.items.size() == 2) paths.insert(object.items[0].text);
      }
      for (const UdisksBlock& block : UdisksBlocksOf(objects)) {
        FUZZ_CHECK(paths.count(block.objectPath) == 1);
        FUZZ_CHECK(block.device.find('\0') == std::string::npos);
        FUZZ_CHECK(!block.mounted || block.hasFilesystem);
      }
    }
  }

  // A call made of any text (with no NUL, as the bus's names have none)
  // reads back with its serial and its option.
  std::string text(bytes.substr(0, 48));
  std::erase(text, '\0');
  const dbus::Call call{
      .destination = text,
      .path = "/" + text,
      .interface = text,
      .member = text,
      .serial = size + 1u > 0xFFFFFFFFu ? 1u : static_cast<std::uint32_t>(size + 1),
      .withOptions = true,
      .options = {{text, size % 2 == 0}}};
  const std::string encoded = dbus::EncodeCall(call);
  const auto decoded = dbus::DecodeMessage(encoded);
  FUZZ_CHECK(decoded);
  FUZZ_CHECK(decoded->type == dbus::MessageType::Call);
  FUZZ_CHECK(decoded->serial == call.serial);
  FUZZ_CHECK(decoded->body.size() == 1 && decoded->body[0].type == "a{sv}");
  const dbus::Value* option = decoded->body[0].Find(text);
  FUZZ_CHECK(option && option->Unwrapped().type == "b");
  FUZZ_CHECK(option->Unwrapped().number == (size % 2 == 0 ? 1u : 0u));
  return 0;
}
