// ravik1-slot's commands through its entry point: the records it writes,
// what it shows of them, copying and checking.
#include <fcntl.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/file.h>
#include <unistd.h>
#endif

#include <gmock/gmock.h>

#include <fstream>

#include "SlotToolFixture.h"
#include "platform/drives/DriveLetters.h"
#include "platform/testing/Faults.h"
#include "tools/slot/Json.h"

namespace slot {
// Failures show the value as the tool prints it.
void PrintTo(const Json& json, std::ostream* out) {
  *out << json.Dump();
}
}  // namespace slot

namespace slottest {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

struct WorkedRecord {
  const char* name;
  std::vector<std::string> options;
  Bytes record;
  std::vector<std::string> shown;  // lines show prints for it
};

const WorkedRecord kWorkedRecords[] = {
    {"the window's start values",
     {},
     kDefaults,
     {"  Baudrate (bit/s)       : 9600\n", "  Daten-Bits             : 8\n",
      "  Stopp-Bit(s)           : 1\n", "  Parität                : keine (none)\n",
      "  Betriebsmodus          : Aufnahme (Record)\n",
      "  Wiedergabedatei        : \"PLAYFILE.TXT\" (nur für Wiedergabe; das Fenster übernimmt "
      "dies beim Laden nicht)\n",
      "  Bytes                  : 00 60 06 00 00 03 50 4C 41 59 46 49 4C 45 2E 54 58 54 01\n"}},
    {"play LOG.TXT five times",
     {"--baud", "115200", "--mode", "play", "--file", "LOG.TXT", "--repeat", "5"},
     kPlayLog,
     {"  Baudrate (bit/s)       : 115.200\n", "  Betriebsmodus          : Wiedergabe (Play)\n",
      "  Wiedergabedatei        : \"LOG.TXT\"\n", "  Anzahl der Wiedergaben : 5\n"}},
    {"device baud, no name, endless",
     {"--baud=19200", "--data=7", "--stop=2", "--parity=even", "--mode=play-device-baud",
      "--file=", "--repeat=endless"},
     kDeviceBaudEndless,
     {"  Daten-Bits             : 7\n", "  Stopp-Bit(s)           : 2\n",
      "  Parität                : gerade (even)\n",
      "  Betriebsmodus          : Wiedergabe (Play), Baudrate am Ravik 1 einstellen\n",
      "  Wiedergabedatei        : \"\"\n",
      "  Anzahl der Wiedergaben : endlos (bis Abbruch mit Taste)\n"}},
};

TEST_F(SlotToolTest, WritesAndShowsTheWorkedRecords) {
  for (const WorkedRecord& c : kWorkedRecords) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"write", "D: STICK", "--slot", "2"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult written = RunTool(args);
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(ReadFile(Slot('D', 2)), c.record);

    const RunResult shown = RunTool({"show", "D:"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_THAT(shown.out, HasSubstr("D:\\Config1.ini: fehlt\nD:\\Config2.ini: vorhanden\n"));
    for (const std::string& line : c.shown) EXPECT_THAT(shown.out, HasSubstr(line));
  }
}

TEST_F(SlotToolTest, FolderAndFileTargetsReachTheSameSlots) {
  WriteFile(Slot('E', 3), kPlayLog);
  const RunResult folder = RunTool({"show", Folder('E')});
  EXPECT_EQ(folder.status, 0) << folder.err;
  EXPECT_THAT(folder.out, HasSubstr("Config3.ini: vorhanden\n"));

  const RunResult file = RunTool({"show", Slot('E', 3).string()});
  EXPECT_THAT(file.out, HasSubstr("Config3.ini: vorhanden\n  Baudrate (bit/s)       : 115.200"));

  EXPECT_EQ(RunTool({"write", Folder('E'), "--slot", "1"}).status, 0);
  EXPECT_EQ(ReadFile(Slot('E', 1)), kDefaults);
}

// Whatever the window's drive box takes names the drive, and a slot file
// written the Windows way names that slot, in any case; every path show
// prints names its slot again.
TEST_F(SlotToolTest, TargetsMeanWhatTheWindowMakesOfThem) {
  WriteFile(Slot('D', 1), kPlayLog);
  WriteFile(Slot('D', 3), kDefaults);
  const RunResult drive = RunTool({"show", "D:"});
  ASSERT_EQ(drive.status, 0) << drive.err;
  const struct {
    std::string target;
    std::string out;  // empty: all of D:
  } cases[] = {
      {"d:", ""},
      {"D:\\", ""},
      {"D:/", ""},
#ifndef _WIN32
      {"D:\\DATEN", ""},  // on Windows a path, as there
#endif
      {"D:STICK", ""},
      {"D: STICK", ""},
      {"D:\\Config1.ini", "D:\\Config1.ini: vorhanden\n"},
      {"d:\\CONFIG1.INI", "D:\\Config1.ini: vorhanden\n"},
      {"D:/config3.ini", "D:\\Config3.ini: vorhanden\n"},
      {"D:Config2.ini", "D:\\Config2.ini: fehlt\n"},
  };
  for (const auto& c : cases) {
    const RunResult shown = RunTool({"show", c.target});
    EXPECT_EQ(shown.status, 0) << c.target << shown.err;
    if (c.out.empty()) {
      EXPECT_EQ(shown.out, drive.out) << c.target;
    } else {
      EXPECT_THAT(shown.out, ::testing::StartsWith(c.out)) << c.target;
    }
  }

  // Pasted back: each path printed, for a drive and for a folder.
  for (const std::string& target : {std::string("D:"), Folder('D')}) {
    std::istringstream lines(RunTool({"show", target}).out);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with(" ")) continue;
      const std::string path = line.substr(0, line.rfind(": "));
      const RunResult again = RunTool({"show", path});
      EXPECT_THAT(again.out, ::testing::StartsWith(line + "\n")) << path << again.err;
    }
  }

  // write and copy take the drive, never a slot file in its place.
  EXPECT_EQ(RunTool({"write", "d:\\", "--slot", "2"}).status, 0);
  EXPECT_EQ(ReadFile(Slot('D', 2)), kDefaults);
  const RunResult file = RunTool({"write", "D:\\Config1.ini", "--slot", "2"});
  EXPECT_EQ(file.status, 1);
  EXPECT_THAT(file.err, HasSubstr("'D:\\Config1.ini' ist eine Slot-Datei; hier braucht es ein "
                                  "Laufwerk (\"D:\") oder einen Ordner."));
}

TEST_F(SlotToolTest, CodesOutsideTheTablesAreNamedWithWhatTheWindowShows) {
  // Data bits 1, parity 5, baud code 5 in play mode, and an escape
  // character in the name that must not reach the terminal.
  const Bytes odd = {0x00, 0x05, 0x01, 0x00, 0x05, 0x04, 'A',  0x1B, 'B', 0x01,
                     0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00};
  WriteFile(Slot('D', 1), odd);
  const RunResult text = RunTool({"show", "D:"});
  EXPECT_THAT(text.out, HasSubstr("Baudrate (bit/s)       : unbekannt (0x0005); das Fenster "
                                  "zeigt \"9600\"\n"));
  EXPECT_THAT(text.out, HasSubstr("Daten-Bits             : unbekannt (0x01); das Fenster zeigt "
                                  "\"8\"\n"));
  EXPECT_THAT(text.out, HasSubstr("Parität                : unbekannt (0x05); das Fenster zeigt "
                                  "\"keine (none)\"\n"));
  EXPECT_THAT(text.out, HasSubstr("Wiedergabedatei        : \"A\\x1BB\"\n"));
  EXPECT_THAT(text.out, HasSubstr("Anzahl der Wiedergaben : 0\n"));
}

slot::Json Parsed(const std::string& text) {
  std::string error;
  std::optional<slot::Json> json = slot::ParseJson(text, &error);
  EXPECT_TRUE(json) << error << "\n" << text;
  return json.value_or(slot::Json());
}

// The whole of --json, parsed: a present record, one with codes outside the
// tables and a control character in its name, a missing slot.
TEST_F(SlotToolTest, ShowJsonGivesOneObjectPerSlot) {
  WriteFile(Slot('D', 1), kPlayLog);
  WriteFile(Slot('D', 2), {0x00, 0x05, 0x01, 0x00, 0x05, 0x04, 'A', 0x1B, 'B', 0x01, 0x01, 0x01,
                           0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00});
  const RunResult json = RunTool({"show", "--json", "D:"});
  EXPECT_EQ(json.status, 0) << json.err;
  std::string expected = R"json([
    {"target": "D:", "slot": 1, "path": PATH1, "status": "present", "length": 19,
     "baud": {"code": 1152, "known": true, "text": "115.200"},
     "dataBits": {"code": 6, "known": true, "text": "8"},
     "stopBits": {"code": 0, "known": true, "text": "1"},
     "parity": {"code": 0, "known": true, "text": "keine (none)"},
     "mode": {"code": 4, "known": true, "text": "Wiedergabe (Play)"},
     "name": {"known": true, "text": "LOG.TXT"},
     "repeat": {"code": 5, "known": true, "text": "5"},
     "bytes": "04 80 06 00 00 04 4C 4F 47 2E 54 58 54 01 01 01 01 01 05"},
    {"target": "D:", "slot": 2, "path": PATH2, "status": "present", "length": 19,
     "baud": {"code": 5, "known": false, "text": "unbekannt (0x0005)", "windowShows": "9600"},
     "dataBits": {"code": 1, "known": false, "text": "unbekannt (0x01)", "windowShows": "8"},
     "stopBits": {"code": 0, "known": true, "text": "1"},
     "parity": {"code": 5, "known": false, "text": "unbekannt (0x05)",
                "windowShows": "keine (none)"},
     "mode": {"code": 4, "known": true, "text": "Wiedergabe (Play)"},
     "name": {"known": true, "text": "A\u001BB"},
     "repeat": {"code": 0, "known": true, "text": "0"},
     "bytes": "00 05 01 00 05 04 41 1B 42 01 01 01 01 01 01 01 01 01 00"},
    {"target": "D:", "slot": 3, "path": PATH3, "status": "missing"}
  ])json";
  for (int slot = 1; slot <= 3; ++slot) {
    const std::string token = "PATH" + std::to_string(slot);
#ifdef _WIN32
    const std::string path = "D:\\Config" + std::to_string(slot) + ".ini";
#else
    const std::string path = Slot('D', slot).string();  // the path this machine opens
#endif
    expected.replace(expected.find(token), token.size(), slot::JsonString(path));
  }
  EXPECT_EQ(Parsed(json.out), Parsed(expected));
}

TEST_F(SlotToolTest, ModeOutsideTheTableLeavesTheWindowsModeAndBaud) {
  Bytes record = kPlayLog;
  record[5] = 0x05;
  WriteFile(Slot('D', 1), record);
  const RunResult shown = RunTool({"show", "D:"});
  EXPECT_THAT(shown.out,
              HasSubstr("Betriebsmodus          : unbekannt (0x05); das Fenster zeigt den "
                        "Betriebsmodus von vorher\n"));
  EXPECT_THAT(shown.out, HasSubstr("Baudrate (bit/s)       : 115.200 (das Fenster übernimmt dies "
                                   "beim Laden nicht)\n"));
}

TEST_F(SlotToolTest, CopyTakesEveryPresentSlotByteForByte) {
  WriteFile(Slot('D', 1), kPlayLog);
  WriteFile(Slot('D', 3), kDeviceBaudEndless);
  WriteFile(Slot('E', 2), kDefaults);  // no slot 2 on D: to copy over it
  const RunResult all = RunTool({"copy", "D: STICK", Folder('E')});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(ReadFile(Slot('E', 1)), kPlayLog);
  EXPECT_EQ(ReadFile(Slot('E', 2)), kDefaults);
  EXPECT_EQ(ReadFile(Slot('E', 3)), kDeviceBaudEndless);
  EXPECT_THAT(all.out, HasSubstr("D:\\Config1.ini nach "));

  WriteFile(Slot('D', 1), kDefaults);
  EXPECT_EQ(RunTool({"copy", "D:", "E:", "--slot", "3"}).status, 0);
  EXPECT_EQ(ReadFile(Slot('E', 1)), kPlayLog) << "only slot 3 copied";

  // A long file gives its record, as the window loads it.
  Bytes longFile = kPlayLog;
  longFile.resize(1000000, 0xAA);
  WriteFile(Slot('D', 2), longFile);
  EXPECT_EQ(RunTool({"copy", "D:", "E:", "--slot", "2"}).status, 0);
  EXPECT_EQ(ReadFile(Slot('E', 2)), kPlayLog);
}

// Every slot has its line: a slot that fails to write stops none after
// it, and one the source lacks is named, kept, or with --exact removed
// once the copies stand.
TEST_F(SlotToolTest, CopySaysWhatBecameOfEverySlot) {
  WriteFile(Slot('D', 1), kPlayLog);
  WriteFile(Slot('D', 2), kDefaults);
  WriteFile(Slot('D', 3), kDeviceBaudEndless);
  fs::create_directory(Slot('E', 2));  // a folder where slot 2 goes
  const std::string e = Folder('E') + (fs::path::preferred_separator == '/' ? "/" : "\\");
  const RunResult blocked = RunTool({"copy", "D:", Folder('E')});
  EXPECT_EQ(blocked.status, 1);
  EXPECT_EQ(blocked.out, "D:\\Config1.ini nach " + e + "Config1.ini kopiert\n" +
                             "D:\\Config2.ini nach " + e + "Config2.ini: fehlgeschlagen\n" +
                             "D:\\Config3.ini nach " + e + "Config3.ini kopiert\n");
  EXPECT_THAT(blocked.err, HasSubstr("Datei 'Config2.ini' konnte nicht erstellt werden!\nEin "
                                     "Ordner trägt ihren Namen."));
  EXPECT_EQ(ReadFile(Slot('E', 3)), kDeviceBaudEndless);

  // E: has all three now; D: keeps only slot 1.
  fs::remove(Slot('E', 2));
  WriteFile(Slot('E', 2), kDefaults);
  fs::remove(Slot('D', 2));
  fs::remove(Slot('D', 3));
  // Folder targets: their paths are this machine's, on Windows too.
  const RunResult kept = RunTool({"copy", "D:", Folder('E')});
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(kept.out, "D:\\Config1.ini nach " + e + "Config1.ini kopiert\n" +
                          "D:\\Config2.ini gibt es nicht auf der Quelle; " + e +
                          "Config2.ini bleibt, wie es ist\n" +
                          "D:\\Config3.ini gibt es nicht auf der Quelle; " + e +
                          "Config3.ini bleibt, wie es ist\n");
  EXPECT_TRUE(fs::exists(Slot('E', 2)));

  fs::remove(Slot('E', 3));
  const RunResult exact = RunTool({"copy", "--exact", "D:", Folder('E')});
  EXPECT_EQ(exact.status, 0) << exact.err;
  EXPECT_EQ(exact.out, "D:\\Config1.ini nach " + e + "Config1.ini kopiert\n" +
                           "D:\\Config2.ini gibt es nicht auf der Quelle; " + e +
                           "Config2.ini entfernt\n" +
                           "D:\\Config3.ini gibt es nicht auf der Quelle; " + e +
                           "Config3.ini gibt es auch nicht\n");
  EXPECT_EQ(ReadFile(Slot('E', 1)), kPlayLog);
  EXPECT_FALSE(fs::exists(Slot('E', 2)));

  // A copy that fails removes nothing.
  WriteFile(Slot('E', 2), kDefaults);
  ::chmod(Slot('E', 1).string().c_str(), 0444);
  const RunResult readOnly = RunTool({"copy", "--exact", "D:", Folder('E')});
  ::chmod(Slot('E', 1).string().c_str(), 0644);
  EXPECT_EQ(readOnly.status, 1);
  EXPECT_THAT(readOnly.out,
              HasSubstr(e + "Config2.ini nicht entfernt, da ein Slot nicht kopiert wurde\n"));
  EXPECT_EQ(ReadFile(Slot('E', 2)), kDefaults);
}

TEST_F(SlotToolTest, CheckPassesOnlyKnownCodes) {
  WriteFile(Slot('D', 1), kPlayLog);
  WriteFile(Slot('D', 2), kDefaults);
  WriteFile(root / "d" / "LOG.TXT", {});
  const RunResult good = RunTool({"check", "D:"});
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(good.out,
            "D:\\Config1.ini: in Ordnung\nD:\\Config2.ini: in Ordnung\n"
            "D:\\Config3.ini: fehlt\n");

  Bytes odd = kPlayLog;
  odd[3] = 0x09;
  WriteFile(Slot('E', 1), odd);
  const RunResult mailed = RunTool({"check", Slot('E', 1).string()});
  EXPECT_EQ(mailed.status, 1);
  EXPECT_THAT(mailed.out, AllOf(HasSubstr("Config1.ini: unbekannte Codes\n"),
                                HasSubstr("  Stopp-Bit(s) unbekannt (0x09); das Fenster zeigt "
                                          "\"1\"\n")));

  fs::remove(Slot('E', 1));
  const RunResult empty = RunTool({"check", "E:"});
  EXPECT_EQ(empty.status, 1) << "an empty stick is not a checked one";
  EXPECT_THAT(empty.err, HasSubstr("In 'E:' gibt es keine Slot-Datei."));
}

// On a stick, a slot that plays needs its playback file in the root, found
// as FAT finds names (without regard to case), and a name the logger reads
// as 8.3; record mode needs neither, and a mailed slot file has no stick.
TEST_F(SlotToolTest, CheckLooksForThePlaybackFileOnTheStick) {
  const auto play = [](std::string_view name, std::uint8_t mode = 0x04) {
    Bytes bytes = kPlayLog;
    bytes[5] = mode;
    for (std::size_t i = 0; i < 12; ++i) {
      bytes[6 + i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0x01;
    }
    return bytes;
  };
  fs::create_directory(root / "e" / "DIR.TXT");
  WriteFile(root / "e" / "sub.txt", {});
  fs::create_directory(root / "e" / "deep");
  WriteFile(root / "e" / "deep" / "DEEP.TXT", {});
  WriteFile(root / "e" / fs::path(u8"\u00e4rger.txt"), {});
  WriteFile(root / "e" / "ABCDEFGHI.TX", {});
  const struct {
    const char* name;
    Bytes record;
    std::vector<std::string> kinds;  // empty: the slot passes
  } cases[] = {
      {"other case", play("SUB.TXT"), {}},
      // Found, though the rules allow no umlaut.
      {"umlaut in the other case", play("\xC4RGER.TXT", 0x44), {"play-file-not-8.3"}},
      {"a folder of the name", play("DIR.TXT"), {"play-file-missing"}},
      {"only in a folder below", play("DEEP.TXT"), {"play-file-missing"}},
      {"not there", play("LOG.TXT"), {"play-file-missing"}},
      {"no name", play(""), {"play-file-missing"}},
      {"not 8.3", play("ABCDEFGHI.TX"), {"play-file-not-8.3"}},
      {"record mode", play("LOG.TXT", 0x03), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Slot('E', 1), c.record);
    const RunResult text = RunTool({"check", "E:"});
    EXPECT_EQ(text.status, c.kinds.empty() ? 0 : 1) << text.out;
    const RunResult json = RunTool({"check", "--json", "E:"});
    EXPECT_EQ(json.status, text.status);
    std::string error;
    const std::optional<slot::Json> parsed = slot::ParseJson(json.out, &error);
    ASSERT_TRUE(parsed) << error;
    const slot::Json& first = parsed->AsArray()->front();
    EXPECT_EQ(*first.Find("ok")->AsBool(), c.kinds.empty());
    std::vector<std::string> kinds;
    for (const slot::Json& finding : *first.Find("findings")->AsArray()) {
      kinds.push_back(*finding.Find("kind")->AsString());
    }
    EXPECT_EQ(kinds, c.kinds);
  }
  WriteFile(Slot('E', 1), play("LOG.TXT"));
  EXPECT_THAT(RunTool({"check", "E:"}).out,
              HasSubstr("E:\\Config1.ini: Wiedergabedatei fehlt\n  Die Wiedergabedatei "
                        "\"LOG.TXT\" liegt nicht im Wurzelordner von 'E:'.\n"));
  EXPECT_EQ(RunTool({"check", Slot('E', 1).string()}).status, 0) << "a file alone has no stick";
}

TEST_F(SlotToolTest, DrivesAsTheDriveBoxOffersThem) {
  source.looks = 0;
  const RunResult drives = RunTool({"drives"});
  EXPECT_EQ(drives.status, 0);
  EXPECT_THAT(drives.out, HasSubstr("D: STICK  Wechseldatenträger"));
  EXPECT_THAT(drives.out, HasSubstr("\nE:        Wechseldatenträger"));
  EXPECT_THAT(drives.err, IsEmpty());
#ifndef _WIN32  // Windows answers each question about a letter itself
  EXPECT_EQ(source.looks, 1) << "one look at the drives answers every letter";
#endif
}

// A label given with a letter counts in any case, as in the window.
TEST_F(SlotToolTest, LabelWithTheLetterInAnyCase) {
  const RunResult written = RunTool({"write", "d: stick", "--slot", "1"});
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(ReadFile(Slot('D', 1)), kDefaults);
}

#ifndef _WIN32
// Beyond Z:, volumes have no letter; drives names their folders, and a
// folder is a target.
TEST_F(SlotToolTest, VolumesBeyondZAreFolderTargets) {
  std::vector<platform::seam::FakeVolume> volumes = {{"/", "ext4", "/dev/sda1", false, ""}};
  for (int i = 0; i < 25; ++i) {
    const fs::path folder = root / ("v" + std::to_string(10 + i));
    fs::create_directories(folder);
    volumes.push_back({folder.string(), "vfat", "/dev/sd" + std::to_string(10 + i), true,
                       "L" + std::to_string(10 + i)});
  }
  source.Remount(volumes, "/");
  const RunResult drives = RunTool({"drives"});
  EXPECT_EQ(drives.status, 0);
  EXPECT_THAT(drives.out, HasSubstr("Z: L32"));
  EXPECT_THAT(drives.out, HasSubstr("ohne Buchstaben (L33)  " + (root / "v33").string() + "\n"));
  EXPECT_THAT(drives.out, HasSubstr("ohne Buchstaben (L34)  " + (root / "v34").string() + "\n"));
  const RunResult written = RunTool({"write", (root / "v34").string(), "--slot", "2"});
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(ReadFile(root / "v34" / "Config2.ini"), kDefaults);
}

// Without the kept letters the tool still works, with letters of its own,
// and drives says so.
TEST_F(SlotToolTest, DrivesSaysWhenItsLettersAreItsOwn) {
  WriteFile(root / "state", {});  // a file where the state folder would go
  source.stateFolder = (root / "state" / "ravik1").string();
  const RunResult drives = RunTool({"drives"});
  EXPECT_EQ(drives.status, 0);
  EXPECT_THAT(drives.out, HasSubstr("D: STICK"));
  EXPECT_THAT(drives.err,
              AllOf(HasSubstr("Hinweis: Diese Laufwerksbuchstaben gelten nur für diesen Aufruf"),
                    HasSubstr("kann nicht angelegt werden")));
  EXPECT_EQ(RunTool({"write", "D: STICK", "--slot", "1"}).status, 0);
  EXPECT_EQ(ReadFile(Slot('D', 1)), kDefaults);
}
#endif

#ifndef _WIN32
// Every open, check and removal of a run is answered by the run's one look
// at the drives: no later look can find another stick at the letter, or
// lock and read the kept letters again.
TEST_F(SlotToolTest, ARunLooksAtTheDrivesOnce) {
  WriteFile(Slot('D', 1), kPlayLog);
  WriteFile(Slot('E', 3), kDefaults);
  WriteFile(root / "d" / "LOG.TXT", {});
  const std::vector<std::vector<std::string>> runs = {
      {"show", "D:"},
      {"check", "D:"},
      {"write", "D:", "--slot", "2"},
      {"copy", "--exact", "D:", "E:"},
      {"show", Folder('E')},
  };
  for (const auto& args : runs) {
    source.looks = 0;
    const RunResult run = RunTool(args);
    EXPECT_EQ(run.status, 0) << args[0] << " " << args[1] << run.err;
    EXPECT_EQ(source.looks, 1) << args[0] << " " << args[1];
  }
}

// A stick the desktop knows but nobody has mounted is mounted before
// anything of it is read or removed: its slots are there or not, as on a
// mounted one, and it is mounted once.
TEST_F(SlotToolTest, AStickNobodyMountedIsMountedBeforeItsSlotsAreRead) {
  fs::create_directories(root / "f");
  std::vector<platform::seam::FakeVolume> sticks = {
      {(root / "d").string(), "vfat", "/dev/sdb1", true, "STICK"},
      {(root / "e").string(), "vfat", "/dev/sdc1", true, ""},
      {"", "vfat", "/dev/sdf1", true, "LOGGER", "/", (root / "f").string()},
  };
  const auto unmounted = [&] { source.Remount(sticks, Folder('D')); };
  WriteFile(root / "f" / "Config3.ini", kDefaults);
  WriteFile(Slot('D', 1), kPlayLog);

  unmounted();
  source.mountCalls = 0;
  const RunResult shown = RunTool({"show", "F:"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_THAT(shown.out, ::testing::StartsWith("F:\\Config1.ini: fehlt\nF:\\Config2.ini: fehlt\n"
                                               "F:\\Config3.ini: vorhanden\n"));
  EXPECT_EQ(source.mountCalls, 1);

  unmounted();
  const RunResult checked = RunTool({"check", "F:"});
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  EXPECT_EQ(checked.out,
            "F:\\Config1.ini: fehlt\nF:\\Config2.ini: fehlt\nF:\\Config3.ini: in Ordnung\n");

  unmounted();
  const RunResult onto = RunTool({"copy", "--exact", "D:", "F:"});
  EXPECT_EQ(onto.status, 0) << onto.err;
  EXPECT_EQ(onto.out,
            "D:\\Config1.ini nach F:\\Config1.ini kopiert\n"
            "D:\\Config2.ini gibt es nicht auf der Quelle; F:\\Config2.ini gibt es auch nicht\n"
            "D:\\Config3.ini gibt es nicht auf der Quelle; F:\\Config3.ini entfernt\n");
  EXPECT_EQ(ReadFile(root / "f" / "Config1.ini"), kPlayLog);
  EXPECT_FALSE(fs::exists(root / "f" / "Config3.ini"));

  unmounted();
  const RunResult from = RunTool({"copy", "--exact", "F:", "E:"});
  EXPECT_EQ(from.status, 0) << from.err;
  EXPECT_EQ(ReadFile(Slot('E', 1)), kPlayLog);

  // A refused mount says so, and nothing is read.
  unmounted();
  source.mountError = EACCES;
  const RunResult refused = RunTool({"show", "F:"});
  source.mountError = 0;
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.out, IsEmpty());
  EXPECT_THAT(refused.err, HasSubstr("Laufwerk F: (LOGGER) ist nicht eingehängt und ließ sich "
                                     "nicht einhängen: das System erlaubt es nicht ohne "
                                     "Rückfrage."));
}

// A slot that is gone by the time --exact removes it is what the removal
// wanted, not a failure.
TEST_F(SlotToolTest, ASlotGoneBeforeItsRemovalIsNoFailure) {
  WriteFile(Slot('E', 2), kDefaults);
  // The removal's own open of the file is the first of the run: the file
  // went away between the look and the removal.
  const platform::seam::ScopedFault gone(platform::seam::SysCall::open, ENOENT);
  const RunResult exact = RunTool({"copy", "--exact", "D:", "E:", "--slot", "2"});
  EXPECT_EQ(exact.status, 0) << exact.err;
  EXPECT_EQ(exact.out,
            "D:\\Config2.ini gibt es nicht auf der Quelle; E:\\Config2.ini gibt es auch nicht\n");
  EXPECT_THAT(exact.err, IsEmpty());
}

// Where the kept letters cannot be read, this run's letters are its own
// and a letter may name another stick than in the window: a letter alone
// is refused, from the command line as with --from, while a letter with
// its label and a folder still reach the stick they name.
TEST_F(SlotToolTest, ALetterAloneNeedsTheKeptLetters) {
  const std::string state = (root / "state" / "ravik1").string();
  fs::create_directories(root / "x");
  fs::create_directories(root / "y");
  const platform::seam::FakeVolume y{
      (root / "y").string(), "vfat", "/dev/sdy1", true, "YSTICK", "/", "", "1111-1111"};
  const platform::seam::FakeVolume x{
      (root / "x").string(), "vfat", "/dev/sdx1", true, "XSTICK", "/", "", "2222-2222"};
  // The window saw YSTICK first (D:), XSTICK later (E:); a process of its
  // own gives them by their folders, XSTICK first.
  platform::seam::FakeVolumeSource window({y});
  window.stateFolder = state;
  platform::drives::ListDrives(window);
  window.Remount({y, x});
  ASSERT_EQ(platform::drives::ListDrives(window).back().mount.mountPoint, x.mountPoint);
  // Each run a process of its own over the same sticks and kept letters.
  const auto run = [&](const std::vector<std::string>& args) {
    platform::seam::FakeVolumeSource process({{"/", "ext4", "/dev/sda1"}, x, y});
    process.stateFolder = state;
    process.lockWaitMs = 50;
    const platform::seam::ScopedVolumeSource guard(process);
    return RunTool(args);
  };
  EXPECT_EQ(run({"write", "D:", "--slot", "1"}).status, 0);
  EXPECT_TRUE(fs::exists(root / "y" / "Config1.ini")) << "D: is YSTICK, as in the window";
  fs::remove(root / "y" / "Config1.ini");

  const fs::path json = root / "slot.json";
  std::ofstream(json) << R"({"slot": 2, "status": "present", "bytes": )"
                         R"("00 60 06 00 00 03 50 4C 41 59 46 49 4C 45 2E 54 58 54 01"})";
  const auto refusesBareLetters = [&](const char* cause) {
    const auto before = Snapshot();
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"write", "D:", "--slot", "2"},
             {"write", "d:\\", "--slot", "2"},
             {"write", "D:", "--from", json.string()},
             {"show", "D:"},
             {"check", "D:\\Config1.ini"},
             {"copy", x.mountPoint, "D:"},
         }) {
      const RunResult refused = run(args);
      EXPECT_EQ(refused.status, 1) << args[0] << " " << args[1];
      EXPECT_THAT(refused.err,
                  AllOf(HasSubstr("Laufwerk D: wird nicht allein nach seinem Buchstaben genommen"),
                        HasSubstr(cause), HasSubstr("(\"D: BEZEICHNUNG\")")))
          << args[0] << " " << args[1];
    }
    EXPECT_EQ(Snapshot(), before) << "nothing written, nothing removed";
    EXPECT_EQ(run({"show", "C:"}).status, 0) << "C: is the root's in every process";
    const RunResult drives = run({"drives"});
    EXPECT_EQ(drives.status, 0);
    EXPECT_THAT(drives.err, HasSubstr("Ein Buchstabe allein (\"D:\") wird darum nicht genommen"));
  };

  const int lock = ::open((state + "/letters.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);  // another process holds the letters
  refusesBareLetters("von einem anderen Programm gesperrt");
  // Here D: is XSTICK: the label keeps YSTICK's slot from it, and names
  // YSTICK at the letter it has here; a folder is a folder.
  EXPECT_EQ(run({"write", "D: YSTICK", "--slot", "2"}).status, 1);
  EXPECT_FALSE(fs::exists(root / "x" / "Config2.ini"));
  EXPECT_EQ(run({"write", "E: ystick", "--slot", "2"}).status, 0);
  EXPECT_EQ(ReadFile(root / "y" / "Config2.ini"), kDefaults);
  EXPECT_EQ(run({"write", y.mountPoint, "--slot", "3"}).status, 0);
  EXPECT_EQ(ReadFile(root / "y" / "Config3.ini"), kDefaults);
  ::close(lock);

  const Bytes kept = ReadFile(fs::path(state) / "letters");
  std::ofstream(fs::path(state) / "letters") << "ravik1 letters 1\ngeneration x\n";
  refusesBareLetters("ist beschädigt");
  fs::remove(fs::path(state) / "letters");
  fs::create_directory(fs::path(state) / "letters");
  refusesBareLetters("ist beschädigt (sie ist keine gewöhnliche Datei)");
  fs::remove(fs::path(state) / "letters");

  // Kept letters that can be read but not replaced are the window's.
  WriteFile(fs::path(state) / "letters", kept);
  fs::create_directory(fs::path(state) / "letters.new");
  EXPECT_EQ(run({"write", "D:", "--slot", "1"}).status, 0);
  EXPECT_TRUE(fs::exists(root / "y" / "Config1.ini"));
}
#endif

TEST_F(SlotToolTest, HelpNamesEveryCommandWithAnExample) {
  const RunResult help = RunTool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.err, IsEmpty());
  for (const char* example : {"ravik1-slot drives", "ravik1-slot show ", "ravik1-slot write ",
                              "ravik1-slot copy ", "ravik1-slot check "}) {
    EXPECT_THAT(help.out, HasSubstr("Beispiel: " + std::string(example)));
  }
  EXPECT_THAT(RunTool({"write", "--help"}).out, Not(IsEmpty()));
}

}  // namespace
}  // namespace slottest
