// What ravik1-slot prints cannot be misread, and a playback name is taken
// by the rules the window shows: each checked over every character against
// rules written out here, not taken from the code under test.
#include <cstdio>

#include <gmock/gmock.h>

#include "SlotToolFixture.h"
#include "platform/CodePage.h"
#include "tests/sys/CodePageReference.h"
#include "tools/slot/Json.h"
#include "tools/slot/PlayFileName.h"
#include "tools/slot/Text.h"

namespace slottest {
namespace {

using ::testing::HasSubstr;

using systest::Utf8;

// What a terminal may act on: C0, DEL, C1, and the bidirectional controls
// that turn the text after them around.
bool ActsOnTerminal(char32_t c) {
  const char32_t bidi[] = {0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C,
                           0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F) ||
         std::find(std::begin(bidi), std::end(bidi), c) != std::end(bidi);
}

std::string Escapes(std::string_view bytes) {
  std::string out;
  for (const char b : bytes) {
    char buffer[5];
    std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned char>(b));
    out += buffer;
  }
  return out;
}

// Printable's text read back by its one rule: \xNN is the byte NN, every
// other character is itself.
std::string Unescaped(std::string_view shown) {
  std::string out;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown.substr(i, 2) == "\\x" && i + 4 <= shown.size()) {
      out += static_cast<char>(std::stoi(std::string(shown.substr(i + 2, 2)), nullptr, 16));
      i += 3;
    } else {
      out += shown[i];
    }
  }
  return out;
}

// Whether text is UTF-8 holding nothing a terminal acts on.
bool ShowsSafely(std::string_view text) {
  if (!IsValidUtf8(text)) return false;
  for (std::size_t i = 0; i < text.size(); i += Utf8SequenceLength(text, i)) {
    if (ActsOnTerminal(Utf8CodePointAt(text, i)) && text[i] != '\n') return false;
  }
  return true;
}

TEST(PrintableText, EscapesEveryByteOfAControlAndNothingElse) {
  int wrong = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string text = Utf8(c);
    const std::string expected = ActsOnTerminal(c) ? Escapes(text) : text;
    if (slot::Printable(text) != expected && ++wrong <= 10) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << ": "
                    << slot::Printable(text);
    }
  }
  EXPECT_EQ(wrong, 0);
  for (int b = 0x80; b <= 0xFF; ++b) {  // each byte that starts no character alone
    const std::string stray(1, static_cast<char>(b));
    EXPECT_EQ(slot::Printable(stray), Escapes(stray));
  }
}

// Every text of up to four pieces that mix escapes, backslashes, controls
// and stray bytes prints as itself read back, so no two print alike.
TEST(PrintableText, TwoTextsNeverPrintAlike) {
  const std::vector<std::string> pieces = {"\\",  "x",        "0A",           "\n",
                                           "a",   "\xC2\x81", "\x81",         "\xC2",
                                           "\\x", "\x1B[2J",  "\xE2\x80\xAE", "\xD8\x9C"};
  std::vector<std::string> texts = {""};
  for (int length = 1; length <= 4; ++length) {
    std::vector<std::string> longer;
    for (const std::string& text : texts) {
      for (const std::string& piece : pieces) longer.push_back(text + piece);
    }
    for (const std::string& text : longer) {
      const std::string shown = slot::Printable(text);
      ASSERT_EQ(Unescaped(shown), text) << shown;
      ASSERT_TRUE(ShowsSafely(shown) && shown.find('\n') == std::string::npos) << shown;
    }
    texts = std::move(longer);
  }
  EXPECT_NE(slot::Printable("a\nb"), slot::Printable("a\\x0Ab"));
  EXPECT_EQ(slot::Printable("a\\x0Ab"), "a\\x5Cx0Ab");
  EXPECT_EQ(slot::Printable("D:\\Config1.ini"), "D:\\Config1.ini") << "a path keeps its look";
}

// JSON keeps every character (a reader gets the same string back) but
// writes none a terminal would act on.
TEST(PrintableText, JsonKeepsEveryCharacterAndWritesNoControl) {
  int wrong = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string text = "\\" + Utf8(c) + "\"";
    const std::string literal = slot::JsonString(text);
    std::string error;
    const std::optional<slot::Json> read = slot::ParseJson(literal, &error);
    const bool same = read && read->AsString() && *read->AsString() == text;
    if ((!same || !ShowsSafely(literal) || literal.find('\n') != std::string::npos) &&
        ++wrong <= 10) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << ": " << literal << error;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The byte of each character Windows-1252 has, by the reference table.
std::map<char32_t, unsigned char> CodePageBytes() {
  std::map<char32_t, unsigned char> bytes;
  const systest::Cp1252Table& table = systest::Cp1252();
  if (table.rows != 256) return bytes;
  for (int b = 0; b < 256; ++b) bytes[table.character[b]] = static_cast<unsigned char>(b);
  return bytes;
}

// The name field takes every character of the code page but the controls
// and refuses every other; 8.3 allows what the rules dialog lists.
TEST(PlayFileNames, EveryCharacterIsTakenOrRefusedByTheRules) {
  const std::map<char32_t, unsigned char> codePage = CodePageBytes();
  if (codePage.size() != 256) GTEST_SKIP() << "tests/sys/data/cp1252.tsv is not reachable";
  int wrong = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const slot::PlayFileName name = slot::ToPlayFileName(Utf8(c));
    const auto byte = codePage.find(c);
    std::string expected;
    if (byte == codePage.end()) {
      expected = "das es im Zeichensatz Windows-1252 des Loggers nicht gibt";
    } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
      // 0x01 pads the field and 0x00 ends it; the code page's five
      // undefined bytes stand for C1 controls.
      expected = "enthält ein Steuerzeichen";
    }
    const bool right =
        expected.empty()
            ? name.error.empty() && name.bytes == std::string(1, static_cast<char>(byte->second))
            : name.bytes.empty() && name.error.find(expected) != std::string::npos;
    if (!right && ++wrong <= 10) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << ": " << name.error;
    }
  }
  EXPECT_EQ(wrong, 0);

  const std::string allowed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz$%\xB4-_@~`!(){}^#&";
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const bool expected = allowed.find(byte) != std::string::npos;
    EXPECT_EQ(slot::FollowsNameRules(std::string("A") + byte + ".TXT"), expected) << b;
    EXPECT_EQ(slot::FollowsNameRules(std::string("ABCDEFGH.T") + byte), expected) << b;
  }
}

// A label, a folder's name and the environment reach the terminal only
// escaped, and two names that differ print differently.
TEST_F(SlotToolTest, NothingFromOutsideReachesTheTerminalRaw) {
  std::vector<platform::seam::FakeVolume> sticks = {
      {(root / "d").string(), "vfat", "/dev/sdb1", true, "A\x81\x9D\\x81"},
      {(root / "e").string(), "vfat", "/dev/sdc1", true, ""},
  };
#ifdef _WIN32
  for (auto& stick : sticks) stick.mountPoint = uitest::AsVolumePath(stick.mountPoint);
#endif
  source.Remount(sticks, sticks[0].mountPoint);
  const RunResult drives = RunTool({"drives"});
  EXPECT_THAT(drives.out, HasSubstr("D: A\\xC2\\x81\\xC2\\x9D\\x5Cx81 "));
  const RunResult wrongLabel = RunTool({"write", "D: B", "--slot", "1"});
  EXPECT_THAT(wrongLabel.err, HasSubstr("heißt 'A\\xC2\\x81\\xC2\\x9D\\x5Cx81'"));
  for (const RunResult& result : {drives, wrongLabel}) {
    EXPECT_TRUE(ShowsSafely(result.out)) << result.out;
    EXPECT_TRUE(ShowsSafely(result.err)) << result.err;
  }

#ifndef _WIN32  // Windows allows neither a line break nor a stray byte in a name
  std::map<std::string, std::string> shown;
  for (const std::string name : {"a\nb", "a\\x0Ab", "a\xC2\x81", "a\x81",
                                 "a\xE2\x80\xAE"
                                 "b"}) {
    fs::create_directory(root / name);
    const RunResult result = RunTool({"show", (root / name).string()});
    EXPECT_TRUE(ShowsSafely(result.out + result.err)) << result.out << result.err;
    shown[result.out + result.err] = name;
  }
  EXPECT_EQ(shown.size(), 5u) << "two names printed alike";

  // The letters' folder, named by the environment (XDG_STATE_HOME), in the
  // notice that the letters hold for this call only.
  source.stateFolder = "/proc/\x1B]0;x\x07\x1B[2J/ravik1";
  const RunResult notice = RunTool({"drives"});
  EXPECT_THAT(notice.err, HasSubstr("Hinweis"));
  EXPECT_THAT(notice.err, HasSubstr("/proc/\\x1B]0;x\\x07\\x1B[2J"));
  EXPECT_TRUE(ShowsSafely(notice.err)) << notice.err;
#endif
}

// FAT finds a name whatever its case, š œ ž ÿ included: check looks for the
// playback file as the logger's FAT would.
TEST_F(SlotToolTest, CheckFindsThePlayFileInAnyCase) {
  const struct {
    const char* name;  // in the record, Windows-1252
    const char* file;  // in the stick's root
    bool found;
  } cases[] = {
      {"\x9A.BIN", "\u0160.BIN", true},
      {"\x8A.bin", "\u0161.BIN", true},
      {"\x9C\x9E\xFF.BIN", "\u0152\u017D\u0178.BIN", true},
      {"\xE4.TXT", "\u00C4.txt", true},
      {"\x9A.BIN", "S.BIN", false},
      {"\xDF.BIN", "SS.BIN", false},
      {"\xB5.BIN", "\u039C.BIN", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Bytes record = kPlayLog;
    std::string name = c.name;
    name.resize(kNameFieldSize, '\x01');
    std::copy(name.begin(), name.end(), record.begin() + kNameFieldOffset);
    WriteFile(Slot('D', 1), record);
    const fs::path file = root / "d" / fs::path(reinterpret_cast<const char8_t*>(c.file));
    WriteFile(file, {});
    const RunResult result = RunTool({"check", "--json", "D:"});
    EXPECT_EQ(result.out.find("play-file-missing") == std::string::npos, c.found) << result.out;
    fs::remove(file);
  }
}

}  // namespace
}  // namespace slottest
