#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
