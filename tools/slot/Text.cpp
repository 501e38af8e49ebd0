/*
 * Text helpers for the slot tool's output. Printable walks UTF-8 one sequence at a time and
 * escapes controls, stray bytes and backslashes that could be mistaken for an escape.
 * PrintableQuoted wraps that result in quote marks. DisplayWidth counts code points, which
 * PadRight uses to line up columns.
 */
#include "tools/slot/Text.h"

#include <algorithm>
#include <cstdio>

#include "platform/CodePage.h"

namespace slot {
namespace {

std::string Escaped(unsigned char byte) {
  char buffer[5];
  // Five bytes hold the backslash, the x, two digits and the terminator.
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
  // digits is a minimum width; a larger code prints every digit it needs.
  std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, static_cast<unsigned>(code));
  return buffer;
}

bool IsTerminalControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string Printable(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, i);
    // A length of 0 means the byte starts no valid sequence, so exactly one byte is escaped.
    if (length == 0 || IsTerminalControl(Utf8CodePointAt(text, i))) {
      // Byte by byte, so a stray byte and a control never print alike.
      for (std::size_t end = i + std::max<std::size_t>(length, 1); i < end; ++i) {
        out += Escaped(static_cast<unsigned char>(text[i]));
      }
    } else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'x') {
      // Only the backslash is escaped, and the 'x' prints on the next pass, so "\x41" in the text
      // becomes "\x5Cx41".
      out += Escaped('\\');
      ++i;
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
    // Continuation bytes (10xxxxxx) are skipped, so "É" counts as one character.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
  }
  return width;
}

std::string PadRight(std::string_view text, std::size_t width) {
  std::string out(text);
  // A text already at or past width is returned unchanged, never cut.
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
