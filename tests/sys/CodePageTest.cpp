#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>

#include "platform/Drives.h"
#include "tests/sys/CodePageReference.h"

namespace {

struct Case {
  const char* what;
  std::string utf8;
  std::string bytes;
};

TEST(CodePage, ConvertsToWindows1252) {
  const Case cases[] = {
      {"ASCII", "PLAYFILE.TXT", "PLAYFILE.TXT"},
      {"umlauts and sharp s", "äöüßÄÖÜ", "\xE4\xF6\xFC\xDF\xC4\xD6\xDC"},
      {"euro sign from the 0x80 row", "€", "\x80"},
      {"acute accent", "\u00B4", "\xB4"},
      {"grave accent", "`", "\x60"},
      {"last of the 0x80 row", "Ÿ", "\x9F"},
      {"undefined byte kept as its C1 control", "\u0081\u009D", "\x81\x9D"},
      {"characters it lacks", "Ωa中😀\u0080", "?a???"},
      {"lone continuation byte", "a\x80z", "a?z"},
      {"sequence cut short", "\xE2\x82", "??"},
      {"overlong slash", "\xC0\xAF", "??"},
      {"surrogate", "\xED\xA0\x80", "???"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToCodePage(c.utf8), c.bytes) << c.what;
  }
}

// The row 0x80 to 0x9F is where Windows-1252 differs from Latin-1; each
// byte is checked against the code page's published table.
TEST(CodePage, TheRow80To9FIsWindows1252) {
  const char* const kRow[32] = {
      "\u20AC", "\u0081", "\u201A", "\u0192", "\u201E", "\u2026", "\u2020", "\u2021",
      "\u02C6", "\u2030", "\u0160", "\u2039", "\u0152", "\u008D", "\u017D", "\u008F",
      "\u0090", "\u2018", "\u2019", "\u201C", "\u201D", "\u2022", "\u2013", "\u2014",
      "\u02DC", "\u2122", "\u0161", "\u203A", "\u0153", "\u009D", "\u017E", "\u0178",
  };
  for (int i = 0; i < 32; ++i) {
    const std::string byte(1, static_cast<char>(0x80 + i));
    EXPECT_EQ(FromCodePage(byte), kRow[i]) << std::hex << 0x80 + i;
    EXPECT_EQ(ToCodePage(kRow[i]), byte) << std::hex << 0x80 + i;
  }
}

// An overlong form spells a character in more bytes than it needs; taking
// it would let "/" or "." slip past a check of the plain bytes.
TEST(CodePage, OverlongFormsAreRefused) {
  for (const char* overlong : {"\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF", "\xE0\x9F\xBF",
                               "\xF0\x80\x80\xAF", "\xF0\x8F\xBF\xBF", "\xC0\x80"}) {
    const std::string text(overlong);
    EXPECT_FALSE(IsValidUtf8(text)) << text;
    EXPECT_EQ(ToCodePage(text), std::string(text.size(), '?')) << text;
  }
  EXPECT_TRUE(IsValidUtf8("\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80")) << "the least of each length";
}

TEST(CodePage, ConvertsFromWindows1252) {
  EXPECT_EQ(FromCodePage("K\xC4SE \x80 \xB4"), "KÄSE € ´");
  EXPECT_EQ(FromCodePage("\x81\x8D\x8F\x90\x9D"), "\u0081\u008D\u008F\u0090\u009D");
}

TEST(CodePage, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string utf8 = FromCodePage(all);
  EXPECT_TRUE(IsValidUtf8(utf8));
  EXPECT_EQ(ToCodePage(utf8), all);
}

using systest::Utf8;

// The reference table; a test that reads it fails where it is not whole.
const systest::Cp1252Table& Reference() {
  const systest::Cp1252Table& table = systest::Cp1252();
  if (table.rows != 256) throw std::runtime_error("tests/sys/data/cp1252.tsv is not whole");
  return table;
}

TEST(CodePage, EveryByteIsTheReferenceCharacter) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string character = Utf8(Reference().character[b]);
    EXPECT_EQ(FromCodePage(byte), character) << std::hex << b;
    EXPECT_EQ(ToCodePage(character), byte) << std::hex << b;
  }
}

// Every character Unicode has: the code page's own become their byte, all
// others '?'.
TEST(CodePage, EveryOtherCharacterBecomesAQuestionMark) {
  std::array<int, 0x2200> byteOf{};  // every character of the code page is below U+2200
  byteOf.fill(-1);
  for (int b = 0; b < 256; ++b) byteOf.at(Reference().character[b]) = b;
  int wrong = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const int b = c < byteOf.size() ? byteOf[c] : -1;
    const std::string expected = b < 0 ? "?" : std::string(1, static_cast<char>(b));
    if (ToCodePage(Utf8(c)) != expected && ++wrong <= 10) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c);
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The capitals FAT folds names to and labels are compared by, byte for
// byte against the reference: š œ ž ÿ are the ones a Latin-1 rule misses.
TEST(CodePage, UpperCaseIsTheReferenceCapital) {
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(CodePageUpperCase(static_cast<unsigned char>(b)), Reference().capital[b])
        << std::hex << b;
  }
  EXPECT_EQ(CodePageUpperCase("\x9A\x9C\x9E\xFF.bin"), "\x8A\x8C\x8E\x9F.BIN");
}

// Labels compare alike exactly where their bytes have the same capital,
// for every pair of bytes.
TEST(CodePage, LabelsCompareWithoutRegardToCaseForEveryPair) {
  int wrong = 0;
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const std::string left = {'X', static_cast<char>(a)};
      const std::string right = {'x', static_cast<char>(b)};
      const bool same = Reference().capital[a] == Reference().capital[b];
      if (IsSameVolumeLabel(left, right) != same && ++wrong <= 10) {
        ADD_FAILURE() << std::hex << a << " " << b << " expected " << same;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_FALSE(IsSameVolumeLabel("STICK", "STICK2"));
}

}  // namespace
