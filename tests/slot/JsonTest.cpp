// ravik1-slot's JSON: what show --json prints, write --from writes back
// byte for byte, and every name it uses is in the manual.
#include <fstream>
#include <set>

#include <gmock/gmock.h>

#include "SlotToolFixture.h"
#include "tools/slot/Json.h"

namespace slottest {
namespace {

using ::testing::HasSubstr;

// Runs the tool in-process with the given text as its standard input and returns status, output
// and error text; the cases that read `--from -` need this.
RunResult RunWithInput(const std::vector<std::string>& args, const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = slot::RunSlotTool(args, in, out, err);
  return {status, out.str(), err.str()};
}

// Valid records, codes outside every table, a mode the window does not
// know, and a name field another writer ended with a zero and filled on.
const Bytes kOddCodes = {0x12, 0x34, 0x01, 0x09, 0x10, 0x04, 'A',  0x1B, 0xFF, 0x81,
                         0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00};
// Both records are 19 bytes long, the length `write --from` demands of every "bytes" field.
const Bytes kUnknownModeAndTail = {0x00, 0x60, 0x06, 0x00, 0x00, 0x77, 'L',  'O',  'G', 0x00,
                                   'x',  'y',  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE};

TEST_F(SlotToolTest, ShowJsonWrittenBackGivesTheSameBytes) {
  // Each inner list gives slots 1 to 3 of one stick in order, and an empty record means that slot
  // has no file at all.
  const std::vector<std::vector<Bytes>> sticks = {
      {kDefaults, kPlayLog, kDeviceBaudEndless},
      {kOddCodes, {}, kUnknownModeAndTail},  // {}: no slot 2
  };
  // Both sticks are cleared on each pass so that no slot from the previous pass lingers. E: must
  // start empty so the checks below see only what `write` produced.
  for (const auto& records : sticks) {
    for (int slot = 1; slot <= 3; ++slot) {
      fs::remove(Slot('D', slot));
      fs::remove(Slot('E', slot));
      const Bytes& record = records[static_cast<std::size_t>(slot - 1)];
      if (!record.empty()) WriteFile(Slot('D', slot), record);
    }
    const RunResult shown = RunTool({"show", "--json", "D:"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    const fs::path file = root / "stick.json";
    { std::ofstream(file, std::ios::binary) << shown.out; }
    // No `--slot` is given, so each slot in the JSON goes to the slot number it carries.
    const RunResult written = RunTool({"write", "E:", "--from", file.string()});
    EXPECT_EQ(written.status, 0) << written.err;
    for (int slot = 1; slot <= 3; ++slot) {
      const Bytes& record = records[static_cast<std::size_t>(slot - 1)];
      // A slot that was missing on D: must stay missing on E:, not be filled in by the write.
      if (record.empty()) {
        EXPECT_FALSE(fs::exists(Slot('E', slot))) << slot;
      } else {
        EXPECT_EQ(ReadFile(Slot('E', slot)), record) << slot;
      }
    }
  }

  // One slot through standard input, into another slot.
  const RunResult one = RunTool({"show", "--json", Slot('D', 3).string()});
  // JSON of a single file carries no slot number of its own, so `--slot 2` places it. E:'s slot 2
  // is absent after the loop, so finding the record there proves this write put it there.
  const RunResult piped = RunWithInput({"write", "E:", "--from", "-", "--slot", "2"}, one.out);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(ReadFile(Slot('E', 2)), kUnknownModeAndTail);
}

// Each case must end with status 1, name the fault in the error text, and leave every slot of E:
// absent.
TEST_F(SlotToolTest, WriteFromRefusesWhatItCannotTakeWhole) {
  WriteFile(Slot('D', 1), kPlayLog);
  const std::string shown = RunTool({"show", "--json", "D:"}).out;
  // Changes only the baud code from 1152 to 96 and leaves "bytes" as it was, so the two disagree.
  // If `shown` lacked the code, `find` would give npos and `replace` would throw
  // `std::out_of_range`.
  const std::string edited = [&] {
    std::string text = shown;
    const std::string code = "\"code\": 1152";
    text.replace(text.find(code), code.size(), "\"code\": 96");
    return text;
  }();
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string message;
  } cases[] = {
      {"not JSON", {"write", "E:", "--from", "-"}, "[{", "JSON-Fehler in Zeile 1"},
      {"a code edited without the bytes",
       {"write", "E:", "--from", "-"},
       edited,
       "\"baud\": \"code\" 96 passt nicht zu \"bytes\" (1152)"},
      {"bytes cut short",
       {"write", "E:", "--from", "-"},
       R"({"slot": 1, "status": "present", "bytes": "00 60"})",
       "\"bytes\" fehlt oder ist nicht 19 Bytes"},
      {"no present slot",
       {"write", "E:", "--from", "-"},
       R"([{"slot": 1, "status": "missing"}])",
       "enthält keinen vorhandenen Slot"},
      {"a file without its slot",
       {"write", "E:", "--from", "-"},
       RunTool({"show", "--json", Slot('D', 1).string()}).out,
       "bitte --slot 1, 2 oder 3"},
      {"one slot asked of two sticks",
       {"write", "E:", "--from", "-", "--slot", "1"},
       RunTool({"show", "--json", "D:", Folder('D')}).out,
       "enthält Slot 1 mehrmals"},
      {"no such file",
       {"write", "E:", "--from", (root / "none.json").string()},
       "",
       "lässt sich nicht öffnen"},
  };
  // `SCOPED_TRACE` names the failing case in each failed expectation inside this loop.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = RunWithInput(c.args, c.input);
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr(c.message));
    for (int slot = 1; slot <= 3; ++slot) EXPECT_FALSE(fs::exists(Slot('E', slot)));
  }
  // Status 2 sets apart this clash of options from the status 1 given for input that cannot be
  // taken.
  const RunResult mixed = RunTool({"write", "E:", "--from", "-", "--baud", "9600"});
  EXPECT_EQ(mixed.status, 2);
  EXPECT_THAT(mixed.err, HasSubstr("Die Option '--baud' geht nicht mit '--from'"));
}

// A file write --from reads means one thing: a name twice in one object
// (which readers take differently: the first, the last) and text after the
// value are refused, naming what was found, and nothing is written.
TEST_F(SlotToolTest, WriteFromRefusesDoubleNamesAndTextAfterTheValue) {
  WriteFile(Slot('D', 1), kPlayLog);
  const std::string shown = RunTool({"show", "--json", "D:"}).out;
  // The exact "bytes" line that `show --json` prints for kPlayLog; `other` is a second, different
  // value for the same name.
  const std::string bytes =
      "\"bytes\": \"04 80 06 00 00 04 4C 4F 47 2E 54 58 54 01 01 01 01 01 05\"";
  const std::string other =
      "\"bytes\": \"00 60 06 00 00 03 50 4C 41 59 46 49 4C 45 2E 54 58 54 01\"";
  // Replaces only the first occurrence of `from`, so each edit lands in one place in `show`'s
  // output.
  const auto with = [&](const std::string& from, const std::string& to) {
    std::string text = shown;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const struct {
    const char* name;
    std::string input;
    std::string message;
  } cases[] = {
      {"bytes twice", with(bytes, bytes + ",\n    " + other),
       "JSON-Fehler in Zeile 43: der Name \"bytes\" steht doppelt im selben Objekt."},
      {"slot twice", R"([{"slot": 1, "status": "present", "slot": 2, )" + bytes + "}]",
       "JSON-Fehler in Zeile 1: der Name \"slot\" steht doppelt"},
      {"a code twice, deeper down", with("\"code\": 1152", "\"code\": 1152, \"code\": 96"),
       "der Name \"code\" steht doppelt"},
      {"status twice in the second slot",
       "[{\"status\": \"missing\"},\n {\"status\": \"missing\", \"status\": \"present\"}]",
       "JSON-Fehler in Zeile 2: der Name \"status\" steht doppelt"},
      {"a name twice that only an escape tells apart",
       R"({"status": "present", "slot": 1, "sl\u006Ft": 2, )" + bytes + "}",
       "der Name \"slot\" steht doppelt"},
      {"a second value", shown + shown,
       "nach dem Ende des JSON-Werts folgt noch Text (\"[\\x0A  {\\x0A    \"targe\" …)."},
      {"a word after it", shown + "x", "folgt noch Text (\"x\")"},
      {"a comma after it", shown + ",", "folgt noch Text (\",\")"},
      {"a zero byte after it", shown + std::string(1, '\0'), "folgt noch Text (\"\\x00\")"},
      {"an escape after it", shown + "\x1B[2J", "folgt noch Text (\"\\x1B[2J\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = RunWithInput({"write", "E:", "--from", "-"}, c.input);
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr(c.message));
    for (int slot = 1; slot <= 3; ++slot) EXPECT_FALSE(fs::exists(Slot('E', slot)));
  }
  // White space after the value is no text.
  const RunResult spaced = RunWithInput({"write", "E:", "--from", "-"}, shown + " \r\n\t\n");
  EXPECT_EQ(spaced.status, 0) << spaced.err;
  EXPECT_EQ(ReadFile(Slot('E', 1)), kPlayLog);
}

// Objects and arrays nest up to 64 deep, and not one more, whatever the
// mix; far deeper input is refused as well, not read until the stack ends.
TEST_F(SlotToolTest, JsonNestsSixtyFourLevelsAndNotOneMore) {
  // With `objects`, odd levels are objects and even levels are arrays; for example `nested(3,
  // true)` gives `[{"a": [1]}]`. Without `objects`, every level is an array.
  const auto nested = [](int levels, bool objects) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += objects && i % 2 ? "{\"a\": " : "[";
    text += "1";
    for (int i = levels - 1; i >= 0; --i) text += objects && i % 2 ? "}" : "]";
    return text;
  };
  for (const bool objects : {false, true}) {
    std::string error;
    EXPECT_TRUE(slot::ParseJson(nested(64, objects), &error)) << error;
    EXPECT_FALSE(slot::ParseJson(nested(65, objects), &error));
    EXPECT_EQ(error, "JSON-Fehler in Zeile 1: zu tief verschachtelt (mehr als 64 Ebenen).");
    error.clear();
    // A megabyte of '[' must fail with the depth message, which shows the limit is checked on
    // opening a level, before going deeper.
    EXPECT_FALSE(slot::ParseJson(std::string(1 << 20, '['), &error));
    EXPECT_THAT(error, HasSubstr("zu tief verschachtelt"));
  }
  // The same limit holds through the tool, as a status 1 refusal.
  const RunResult deep = RunWithInput({"write", "D:", "--from", "-"}, nested(65, false));
  EXPECT_EQ(deep.status, 1);
  EXPECT_THAT(deep.err, HasSubstr("zu tief verschachtelt"));
}

// The manual's hand-written example is a file write --from takes, and
// writes what the manual says it does: play LOG.TXT five times at
// 115,200 baud. A code changed by hand without the bytes is refused.
TEST_F(SlotToolTest, TheManualsHandWrittenExampleIsTaken) {
  // The manual is found by cutting the data path at its last "/tests/". If the path has none,
  // `rfind` gives npos and `substr` keeps the whole path.
  const std::string data = RAVIK_TEST_DATA;  // <source>/tests/slot/data
  std::ifstream manual(data.substr(0, data.rfind("/tests/")) + "/tools/slot/ravik1-slot.1");
  if (!manual) GTEST_SKIP() << "the manual is not reachable from here";
  std::string example;
  // Takes only the first `.EX` to `.EE` block after the heading "Bytes und Codes"; the loop stops
  // once that block has closed.
  enum { Before, Section, Example, Done } where = Before;
  for (std::string line; where != Done && std::getline(manual, line);) {
    if (where == Before && line == ".SS Bytes und Codes")
      where = Section;
    else if (where == Section && line == ".EX")
      where = Example;
    else if (where == Example && line == ".EE")
      where = Done;
    else if (where == Example) {
      for (std::size_t i = 0; i < line.size(); ++i) {
        // Undoes roff escapes: "\e" becomes a backslash and any other escaped character is kept as
        // it is, so "\-" becomes "-". A lone backslash at the end of a line is kept.
        if (line[i] == '\\' && i + 1 < line.size()) {
          ++i;  // \- is a hyphen, \e a backslash
          example += line[i] == 'e' ? '\\' : line[i];
        } else {
          example += line[i];
        }
      }
      example += '\n';
    }
  }
  // Fails unless the example block was found and closed.
  ASSERT_EQ(where, Done) << "no example in the section \"Bytes und Codes\"";

  const RunResult written = RunWithInput({"write", "E:", "--from", "-"}, example);
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(ReadFile(Slot('E', 1)), kPlayLog);
  // The example holds slot 1 only.
  EXPECT_FALSE(fs::exists(Slot('E', 2)));

  std::string edited = example;
  const std::string code = "\"code\": 1152";
  // The same edit as in the refusal test: a code that no longer matches its bytes.
  edited.replace(edited.find(code), code.size(), "\"code\": 96");
  const RunResult refused = RunWithInput({"write", "D:", "--from", "-"}, edited);
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.err, HasSubstr("\"baud\": \"code\" 96 passt nicht zu \"bytes\" (1152)"));
  // A refused write must not create the slot file.
  EXPECT_FALSE(fs::exists(Slot('D', 1)));
}

// Every key and status value the JSON carries is described in the manual,
// so a field added to the output cannot go undocumented.
TEST_F(SlotToolTest, EveryJsonNameIsInTheManual) {
  const std::string data = RAVIK_TEST_DATA;  // <source>/tests/slot/data
  std::ifstream manual(data.substr(0, data.rfind("/tests/")) + "/tools/slot/ravik1-slot.1");
  if (!manual) GTEST_SKIP() << "the manual is not reachable from here";
  std::set<std::string> documented;
  bool inJson = false;
  for (std::string line; std::getline(manual, line);) {
    // Each `.SH` heading resets the flag, so only lines under ".SH JSON" count, up to the next
    // section.
    if (line.starts_with(".SH")) inJson = line == ".SH JSON";
    if (!inJson || !(line.starts_with(".B ") || line.starts_with(".BR "))) continue;
    // Takes the words after the macro name: `.B`, or `.BR` with its alternating words.
    std::istringstream words(line.substr(line.find(' ') + 1));
    for (std::string word; words >> word;) {
      std::string name;
      for (std::size_t i = 0; i < word.size(); ++i) {
        // Drops escape backslashes, quotes and commas, so `.BR "too\-short" ,` yields "too-short"
        // and an empty name.
        if (word[i] == '\\' && i + 1 < word.size()) ++i;  // \- is a hyphen
        if (word[i] != '"' && word[i] != ',') name += word[i];
      }
      documented.insert(name);
    }
  }

  // A record with odd codes, a one-byte file and a folder where a slot file should be, beside a
  // stick holding the defaults, so the output carries more status values.
  WriteFile(Slot('D', 1), kOddCodes);
  WriteFile(Slot('D', 2), {0x00});
  fs::create_directory(Slot('D', 3));
  WriteFile(Slot('E', 1), kDefaults);
  std::set<std::string> used;
  const std::function<void(const slot::Json&)> collect = [&](const slot::Json& json) {
    if (const auto* object = json.AsObject()) {
      for (const auto& [key, value] : *object) {
        used.insert(key);
        // The values of "status" and "kind" must be documented too; the dereference assumes these
        // are always strings.
        if (key == "status" || key == "kind") used.insert(*value.AsString());
        collect(value);
      }
    } else if (const auto* array = json.AsArray()) {
      for (const auto& item : *array) collect(item);
    }
  };
  // Output of both `show` and `check` is scanned, since they may use different names.
  for (const char* command : {"show", "check"}) {
    const RunResult result = RunTool({command, "--json", "D:", "E:"});
    std::string error;
    const std::optional<slot::Json> json = slot::ParseJson(result.out, &error);
    ASSERT_TRUE(json) << command << ": " << error;
    collect(*json);
  }
  // Every name found in the output must appear in the JSON section of the manual.
  for (const std::string& name : used) EXPECT_TRUE(documented.count(name)) << name;
  // Every listed status must be reached by the setup above, so that the check against the manual
  // covers each one.
  for (const char* status : {"present", "missing", "too-short", "unreadable", "unknown-code",
                             "not-loadable", "play-file-missing"}) {
    EXPECT_TRUE(used.count(status)) << status;
  }
}

}  // namespace
}  // namespace slottest
