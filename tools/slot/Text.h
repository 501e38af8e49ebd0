// Small text helpers of the slot tool's output: hexadecimal bytes, and
// text from files or the command line made safe to print.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace slot {

// "1 Byte", "0 Bytes", "19 Bytes".
std::string ByteCount(std::uintmax_t count);

// "04 80 06": each byte as two capital hex digits, separated by spaces.
std::string HexBytes(std::span<const std::uint8_t> bytes);
// "0x05" for one byte, "0x1234" when digits is 4.
std::string HexCode(std::uint32_t code, int digits = 2);

// Whether a terminal could take the character for something else than
// text: the C0 and C1 controls, DEL, and the controls that reorder
// bidirectional text (U+061C, U+200E/F, U+202A to U+202E, U+2066 to
// U+2069).
bool IsTerminalControl(char32_t c);

// UTF-8 text as a terminal may show it: each byte of a character
// IsTerminalControl takes and each byte that is not UTF-8 becomes \xNN,
// and a backslash before an 'x' becomes \x5C. So a name or label read
// from a stick can neither move the cursor nor turn text around, and
// two different texts never print alike: \xNN in the output is always
// an escape, every other backslash is one of the text.
std::string Printable(std::string_view text);

// text, made printable, between the quote marks: 'E:\x01'.
std::string PrintableQuoted(std::string_view text, char quote = '\'');

// The number of characters of UTF-8 text, for lining up columns.
std::size_t DisplayWidth(std::string_view text);
// text followed by spaces up to width characters.
std::string PadRight(std::string_view text, std::size_t width);

}  // namespace slot
