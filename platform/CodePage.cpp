/*
 * Converts text between UTF-8 and the 8-bit code page, and folds its case. Each code-page byte
 * maps to one code point: bytes 0x80..0x9F go through kUpper80, and every other byte maps to the
 * code point of the same value. ByteOfChar inverts that map. DecodeAt is the one UTF-8 reader that
 * ToCodePage, IsValidUtf8 and the two sequence queries share, so they all agree on what counts as
 * well-formed.
 */
#include "platform/CodePage.h"

#include <array>
#include <cstdint>
#include <optional>

namespace {

// The characters of the bytes 0x80 to 0x9F; the rest of the upper half is
// Latin-1. The undefined bytes stand for the C1 control of the same value.
constexpr std::array<char32_t, 32> kUpper80{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// A byte outside 0x80..0x9F is its own code point, e.g. 0xE9 gives U+00E9.
constexpr char32_t CharOfByte(unsigned char byte) {
  return (byte >= 0x80 && byte <= 0x9F) ? kUpper80[byte - 0x80] : char32_t{byte};
}

// The inverse of CharOfByte: code points below 0x80 or in 0xA0..0xFF map straight back. Any other
// is searched for in kUpper80, so one found at index i gives byte 0x80 + i and one absent gives
// nullopt.
std::optional<unsigned char> ByteOfChar(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
  for (std::size_t i = 0; i < kUpper80.size(); ++i) {
    if (kUpper80[i] == c) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

// Decodes one well-formed UTF-8 sequence at text[pos]; its length goes to
// *length. nullopt when the bytes there start no well-formed sequence.
std::optional<char32_t> DecodeAt(std::string_view text, std::size_t pos, std::size_t* length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char lead = byte(0);
  std::size_t n = 0;
  char32_t c = 0;
  char32_t least = 0;
  // The lead byte sets the sequence length n, its payload bits and the least code point that
  // length may encode. Leads 0xC0, 0xC1 and 0xF5..0xFF start nothing well-formed and fall to the
  // last branch.
  if (lead < 0x80) {
    *length = 1;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, c = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, c = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, c = lead & 0x07u, least = 0x10000;
  } else {
    return std::nullopt;
  }
  // A sequence cut off by the end of text is rejected before any continuation byte is read.
  if (text.size() - pos < n) return std::nullopt;
  for (std::size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return std::nullopt;
    c = (c << 6) | (byte(i) & 0x3Fu);
  }
  // This catches what the lead byte alone cannot: overlong forms (E0 80 80 decodes to 0, below
  // least 0x800), values above U+10FFFF from lead F4, and surrogates.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  *length = n;
  return c;
}

}  // namespace

std::string ToCodePage(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    // length starts at 1 because a failed decode leaves it untouched, so a bad byte advances by
    // exactly one and becomes a single '?'.
    std::size_t length = 1;
    const std::optional<char32_t> c = DecodeAt(utf8, pos, &length);
    const std::optional<unsigned char> b = c ? ByteOfChar(*c) : std::nullopt;
    out.push_back(b ? static_cast<char>(*b) : '?');
    pos += length;
  }
  return out;
}

unsigned char CodePageUpperCase(unsigned char byte) {
  if (byte >= 'a' && byte <= 'z') return static_cast<unsigned char>(byte - 0x20);
  // Latin-1 lower-case letters sit 0x20 above their capitals, e.g. 0xE9 to 0xC9. 0xF7 is excluded,
  // and 0xFF lies outside the range and gets its own rule below.
  if (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7) return static_cast<unsigned char>(byte - 0x20);
  // These three sit 0x10 above their capitals, e.g. 0x9A to 0x8A.
  if (byte == 0x9A || byte == 0x9C || byte == 0x9E) return static_cast<unsigned char>(byte - 0x10);
  if (byte == 0xFF) return 0x9F;
  return byte;
}

std::string CodePageUpperCase(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) c = static_cast<char>(CodePageUpperCase(static_cast<unsigned char>(c)));
  return out;
}

std::string FromCodePage(std::string_view bytes) {
  std::string out;
  // This is only a hint: a byte becomes one to three UTF-8 bytes, so the string may still grow.
  out.reserve(bytes.size() * 2);
  for (const char b : bytes) AppendUtf8(out, CharOfByte(static_cast<unsigned char>(b)));
  return out;
}

// The size of c picks 1 to 4 bytes. The lead carries the high bits and each continuation byte is
// 0x80 plus six bits, e.g. U+00E9 gives C3 A9.
void AppendUtf8(std::string& out, char32_t c) {
  const auto put = [&](char32_t bits) { out.push_back(static_cast<char>(bits)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos) {
  std::size_t length = 0;
  // pos is checked first, so a position at or past the end gives 0 instead of reading outside
  // text.
  return pos < text.size() && DecodeAt(text, pos, &length) ? length : 0;
}

char32_t Utf8CodePointAt(std::string_view text, std::size_t pos) {
  std::size_t length = 0;
  // A position with no well-formed sequence gives 0.
  return DecodeAt(text, pos, &length).value_or(0);
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = 1;
    // One malformed sequence makes the whole text invalid; an empty text is valid.
    if (!DecodeAt(text, pos, &length)) return false;
    pos += length;
  }
  return true;
}
