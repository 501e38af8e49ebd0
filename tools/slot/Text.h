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

// UTF-8 text as a terminal may show it: control characters (C0, DEL, C1)
// become \xNN and bytes that are not UTF-8 become \xNN too, so a name or
// label read from a stick cannot move the cursor or clear the screen.
std::string Printable(std::string_view text);

// text, made printable, between the quote marks: 'E:\x01'.
std::string PrintableQuoted(std::string_view text, char quote = '\'');

// The number of characters of UTF-8 text, for lining up columns.
std::size_t DisplayWidth(std::string_view text);
// text followed by spaces up to width characters.
std::string PadRight(std::string_view text, std::size_t width);

}  // namespace slot
