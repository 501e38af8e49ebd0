// Calls ravik1-slot must refuse or cannot carry out: each says why in
// German, ends with its exit status, and leaves every file as it was.
#include <sys/stat.h>

#include <functional>

#include <gmock/gmock.h>

#include "SlotToolFixture.h"
#include "platform/testing/Faults.h"

namespace slottest {
namespace {

using ::testing::HasSubstr;

// One call the tool must refuse. The arguments come from a function of the fixture, so a case can
// first prepare files under its root. Status 2 marks a call refused as wrong usage; those must
// also point to the help. Status 1 marks a call the tool could not carry out.
struct BadInput {
  const char* name;
  std::function<std::vector<std::string>(SlotToolTest&)> args;
  int status;
  std::string message;
};

// Wraps a fixed argument list in such a function. The lambda keeps its own copy of the list and
// ignores the fixture.
std::function<std::vector<std::string>(SlotToolTest&)> Args(std::vector<std::string> args) {
  return [args](SlotToolTest&) { return args; };
}

// Expected when Config1.ini can neither be replaced nor created. It is matched as a substring of
// the error output.
const std::string kCreateFailed =
    "Datei 'Config1.ini' konnte nicht erstellt werden!\nLaufwerk gewählt? Schreibschutz vorhanden?";

// For each case, D: holds a 3-byte slot 1 and a full slot 2 before the tool runs. The snapshot is
// taken after the case has built its arguments, so only what the tool itself changes can make the
// comparison fail.
TEST_F(SlotToolTest, BadInputsSayWhyAndChangeNothing) {
  const BadInput cases[] = {
      {"no command", Args({}), 2, "Es fehlt ein Befehl."},
      {"unknown command", Args({"zeige", "D:"}), 2, "Unbekannter Befehl 'zeige'."},
      {"unknown option", Args({"write", "D:", "--slot", "1", "--speed", "5"}), 2,
       "Die Option '--speed' gibt es für 'write' nicht."},
      {"option of another command", Args({"show", "D:", "--slot", "1"}), 2,
       "Die Option '--slot' gibt es für 'show' nicht."},
      {"option twice", Args({"write", "D:", "--slot", "1", "--slot", "2"}), 2,
       "Die Option '--slot' ist doppelt angegeben."},
      {"option without value", Args({"write", "D:", "--slot"}), 2,
       "Der Option '--slot' fehlt ihr Wert."},
      {"write without slot", Args({"write", "D:"}), 2, "'write' braucht den Slot"},
      {"slot 4", Args({"write", "D:", "--slot", "4"}), 2,
       "Slot '4' gibt es nicht: erlaubt sind 1, 2 und 3."},
      {"slot -1", Args({"write", "D:", "--slot=-1"}), 2, "Slot '-1' gibt es nicht"},
      {"baud not offered", Args({"write", "D:", "--slot", "1", "--baud", "9601"}), 2,
       "Baudrate '9601' gibt es nicht: erlaubt sind 300, 600,"},
      {"data bits 9", Args({"write", "D:", "--slot", "1", "--data", "9"}), 2,
       "Daten-Bits '9' gibt es nicht: erlaubt sind 5, 6, 7, 8."},
      {"parity mark", Args({"write", "D:", "--slot", "1", "--parity", "mark"}), 2,
       "Parität 'mark' gibt es nicht"},
      {"repeat 255", Args({"write", "D:", "--slot", "1", "--repeat", "255"}), 2,
       "Anzahl der Wiedergaben '255' gibt es nicht: erlaubt sind once, endless und 1 bis 254."},
      {"repeat 0", Args({"write", "D:", "--slot", "1", "--repeat", "0"}), 2,
       "Anzahl der Wiedergaben '0' gibt es nicht"},
      {"repeat abc", Args({"write", "D:", "--slot", "1", "--repeat", "abc"}), 2,
       "Anzahl der Wiedergaben 'abc' gibt es nicht"},
      {"13-byte name", Args({"write", "D:", "--slot", "1", "--file", "ABCDEFGHI.TXT"}), 2,
       "Der Dateiname 'ABCDEFGHI.TXT' ist 13 Bytes lang; das Namensfeld fasst höchstens 12."},
      {"name outside the code page", Args({"write", "D:", "--slot", "1", "--file", "\u03A9.TXT"}),
       2, "Der Dateiname '\u03A9.TXT' enthält '\u03A9', das es im Zeichensatz Windows-1252"},
      {"name with a C1 control the code page lacks",
       Args({"write", "D:", "--slot", "1", "--file", "A\xC2\x9C.TXT"}), 2,
       "Der Dateiname 'A\\xC2\\x9C.TXT' enthält '\\xC2\\x9C', das es im Zeichensatz"},
      {"name with the pad byte", Args({"write", "D:", "--slot", "1", "--file", "A\x01.TXT"}), 2,
       "Der Dateiname 'A\\x01.TXT' enthält ein Steuerzeichen (0x01)."},
      {"name not UTF-8", Args({"write", "D:", "--slot", "1", "--file", "A\xFF.TXT"}), 2,
       "Der Dateiname 'A\\xFF.TXT' ist kein gültiger Text."},
      {"copy with one target", Args({"copy", "D:"}), 2, "'copy' braucht eine Quelle und ein Ziel."},
      {"missing drive", Args({"write", "Q:", "--slot", "1"}), 1, "Laufwerk Q: gibt es nicht."},
      {"missing drive shown", Args({"show", "Q:"}), 1, "Laufwerk Q: gibt es nicht."},
      {"drive with another label", Args({"write", "D: LOGGER", "--slot", "1"}), 1,
       "Laufwerk D: heißt 'STICK', nicht 'LOGGER'."},
      {"drive without a label", Args({"write", "E: LOGGER", "--slot", "1"}), 1,
       "Laufwerk E: hat keine Bezeichnung, nicht 'LOGGER'."},
      {"drive with a label given none", Args({"write", "D: ", "--slot", "1"}), 1,
       "Laufwerk D: heißt 'STICK', angegeben war eines ohne Bezeichnung."},
      {"missing folder",
       [](SlotToolTest& t) {
         // This folder is never created under the root. The expected text stops at the quote
         // because the path differs from run to run.
         return std::vector<std::string>{"write", (t.root / "nowhere").string(), "--slot", "1"};
       },
       1, "Den Ordner '"},
      {"read-only folder and slot file",
       [](SlotToolTest& t) {
         ::chmod(t.Slot('D', 1).string().c_str(), 0444);
         ::chmod(t.Folder('D').c_str(), 0555);
         // The slot file and its folder are both made read-only. The end of the loop gives the
         // owner back write access before the next case.
         return std::vector<std::string>{"write", t.Folder('D'), "--slot", "1"};
       },
       1, kCreateFailed},
      {"folder named Config1.ini",
       [](SlotToolTest& t) {
         // A folder takes the place of E:'s slot 1 file, so writing the slot must fail on
         // creation.
         fs::create_directory(t.Slot('E', 1));
         return std::vector<std::string>{"write", "E:", "--slot", "1"};
       },
       1, "Datei 'Config1.ini' konnte nicht erstellt werden!\nEin Ordner trägt ihren Namen."},
      {"folder named Config1.ini shown",
       [](SlotToolTest& t) {
         // The same folder is shown rather than written: show names it as a folder, not a slot
         // file.
         fs::create_directory(t.Slot('E', 1));
         return std::vector<std::string>{"show", "E:"};
       },
       1, "Datei 'Config1.ini' ist ein Ordner, keine Slot-Datei."},
      {"empty slot file copied",
       [](SlotToolTest& t) {
         // An empty Config2.ini is shorter than one 19-byte record. The copy refuses as a whole,
         // so D:'s slot 1 and slot 2 must keep their old bytes.
         WriteFile(t.Slot('E', 2), {});
         return std::vector<std::string>{"copy", "E:", "D:"};
       },
       1, "zu kurz (0 Bytes, ein Datensatz hat 19); das Fenster lädt sie nicht\nNichts kopiert."},
      {"empty slot file checked",
       [](SlotToolTest& t) {
         // The message is empty, and every output contains the empty string. So this case checks
         // only the status and that no file changed.
         WriteFile(t.Slot('E', 2), {});
         return std::vector<std::string>{"check", "E:"};
       },
       1, ""},
      {"copy from a slot file",
       [](SlotToolTest& t) {
         // The source is a single slot file rather than a drive or folder, which copy does not
         // take.
         return std::vector<std::string>{"copy", t.Slot('D', 2).string(), "E:"};
       },
       1, "Die Quelle '"},
      {"copy of a missing slot", Args({"copy", "E:", "D:", "--slot", "2"}), 1,
       "Datei 'Config2.ini' gibt es nicht; nichts kopiert."},
  };
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.name);
    // Three bytes: too short for a record, yet a file whose bytes the snapshot compares.
    const Bytes old = {1, 2, 3};
    WriteFile(Slot('D', 1), old);
    WriteFile(Slot('D', 2), kPlayLog);
    const std::vector<std::string> args = c.args(*this);
    const auto before = Snapshot();
    const RunResult result = RunTool(args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_THAT(result.err, HasSubstr(c.message));
    // Only wrong-usage refusals carry the hint to the help.
    if (c.status == 2) {
      EXPECT_THAT(result.err, HasSubstr("Hilfe: ravik1-slot --help"));
    }
    EXPECT_EQ(Snapshot(), before);

    // Put the sticks back for the next case.
    std::error_code ignored;
    // Errors are ignored: most cases changed no permissions, and later cases must find D: writable
    // again.
    fs::permissions(Folder('D'), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::permissions(Slot('D', 1), fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::add, ignored);
    // remove_all also clears the folders that cases put where slot files go, for both sticks and
    // all three slots.
    for (const char drive : {'D', 'E'}) {
      for (int slot = 1; slot <= 3; ++slot) fs::remove_all(Slot(drive, slot), ignored);
    }
  }
}

// Slot files of 0 and 1 bytes are named as too short, with their length. The million-byte file,
// kPlayLog padded with 0xAA, is decoded from its first 19 bytes, which hold kPlayLog's 115200
// baud.
TEST_F(SlotToolTest, ShortAndLongSlotFilesAreShownForWhatTheyAre) {
  WriteFile(Slot('D', 1), {});
  WriteFile(Slot('D', 3), {0x04});
  Bytes longFile = kPlayLog;
  longFile.resize(1000000, 0xAA);
  WriteFile(Slot('D', 2), longFile);
  const RunResult shown = RunTool({"show", "D:"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_THAT(shown.out, HasSubstr("D:\\Config1.ini: zu kurz (0 Bytes, ein Datensatz hat 19); "
                                   "das Fenster lädt sie nicht\n"));
  EXPECT_THAT(shown.out, HasSubstr("D:\\Config3.ini: zu kurz (1 Byte, ein Datensatz hat 19)"));
  EXPECT_THAT(shown.out, HasSubstr("D:\\Config2.ini: vorhanden (1000000 Bytes; es zählen die "
                                   "ersten 19)\n  Baudrate (bit/s)       : 115.200"));
}

// The name is written despite the warning, and the status stays 0.
TEST_F(SlotToolTest, NameOutsideTheRulesIsWrittenWithAWarning) {
  // "€" is a character of the code page (0x80), though not of the rules.
  const RunResult euro =
      RunTool({"write", "D:", "--slot", "1", "--mode", "play", "--file", "PREIS\u20AC.TXT"});
  EXPECT_EQ(euro.status, 0) << euro.err;
  EXPECT_THAT(euro.err, HasSubstr("Warnung: Der Dateiname 'PREIS\u20AC.TXT' folgt nicht den "
                                  "Regeln für Wiedergabe-Dateien ([1 bis 8 Zeichen] + [Punkt] + "
                                  "[1 bis 3 Zeichen], zulässige Zeichen: A B C"));
  const Bytes bytes = ReadFile(Slot('D', 1));
  // Bytes 6 to 15 of the record hold the name. The euro sign is stored as the one byte 0x80, so
  // ten characters take ten bytes.
  EXPECT_EQ(Bytes(bytes.begin() + 6, bytes.begin() + 16),
            (Bytes{'P', 'R', 'E', 'I', 'S', 0x80, '.', 'T', 'X', 'T'}));

  // These characters, in any case, pass the rules, so not even a warning is printed.
  const RunResult rules = RunTool({"write", "D:", "--slot", "1", "--file", "AB$_~.t`x"});
  EXPECT_EQ(rules.status, 0);
  EXPECT_EQ(rules.err, "") << "the rules allow these";
  // Each of these names must warn. They have a nine-character base, no base, no extension, no dot,
  // a four-character extension, or a space.
  for (const char* name : {"ABCDEFGHI.TX", ".TXT", "LOG.", "LOG", "LOG.TEXT", "A B.TXT"}) {
    EXPECT_THAT(RunTool({"write", "D:", "--slot", "1", "--file", name}).err, HasSubstr("Warnung"))
        << name;
  }
}

// A stick that fails under the write keeps its old slot, and the tool says
// so; a full one still takes the record, rewritten in place.
TEST_F(SlotToolTest, BrokenStickKeepsTheOldSlotAndSaysSo) {
  WriteFile(Slot('D', 1), kPlayLog);
  RunResult result;
  {
    // While this scope lasts, every write call fails with EIO. The braces end the fault before the
    // file is read back.
    platform::seam::ScopedFault broken(platform::seam::SysCall::write, EIO);
    result = RunTool({"write", "D:", "--slot", "1"});
  }
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err, HasSubstr("Datei 'Config1.ini' konnte nicht geschrieben werden!\n"));
  EXPECT_THAT(result.err, HasSubstr("Die bisherige Datei ist unverändert."));
  EXPECT_EQ(ReadFile(Slot('D', 1)), kPlayLog);
  // D:'s folder still holds only Config1.ini, so nothing the failed run wrote remains beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "d"), fs::directory_iterator()), 1)
      << "no temporary file is left";

  {
    // A full stick, given as ENOSPC on every write, must still take the record.
    platform::seam::ScopedFault full(platform::seam::SysCall::write, ENOSPC);
    result = RunTool({"write", "D:", "--slot", "1"});
  }
  EXPECT_EQ(result.status, 0) << result.err;
  // The defaults record differs from kPlayLog, so a changed file shows the write went through.
  EXPECT_NE(ReadFile(Slot('D', 1)), kPlayLog);
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "d"), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace slottest
