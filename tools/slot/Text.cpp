#include "tools/slot/Text.h"

#include <cstdio>

#include "platform/CodePage.h"

namespace slot {
namespace {

std::string Escaped(unsigned char byte) {
  char buffer[5];
  std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
  return buffer;
}

}  // namespace

std::string ByteCount(std::uintmax_t count) {
  return std::to_string(count) + (count == 1 ? " Byte" : " Bytes");
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (const std::uint8_t b : bytes) {
    char buffer[3];
    std::snprintf(buffer, sizeof buffer, "%02X", b);
    if (!out.empty()) out += ' ';
    out += buffer;
  }
  return out;
}

std::string HexCode(std::uint32_t code, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, static_cast<unsigned>(code));
  return buffer;
}

std::string Printable(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, i);
    const auto lead = static_cast<unsigned char>(text[i]);
    // C1 controls are the two-byte sequences C2 80 to C2 9F.
    const bool c1 = length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if (length == 0 || (length == 1 && (lead < 0x20 || lead == 0x7F))) {
      out += Escaped(lead);
      ++i;
    } else if (c1) {
      out += Escaped(static_cast<unsigned char>(text[i + 1]));
      i += 2;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::size_t DisplayWidth(std::string_view text) {
  std::size_t width = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
  }
  return width;
}

std::string PadRight(std::string_view text, std::size_t width) {
  std::string out(text);
  for (std::size_t w = DisplayWidth(text); w < width; ++w) out += ' ';
  return out;
}

std::string PrintableQuoted(std::string_view text, char quote) {
  std::string quoted(1, quote);
  quoted += Printable(text);
  quoted += quote;
  return quoted;
}

}  // namespace slot
