// Saving the window into a slot on the stick and loading a slot back, seen
// through the controls and through the bytes a following save writes.
#include <sys/stat.h>

#include <functional>

#include <gmock/gmock.h>

#include "MainWindowFixture.h"
#include "config/CodeTables.h"
#include "platform/testing/Faults.h"
#include "records/ControlTables.h"

namespace uitest {
namespace {

using ::testing::HasSubstr;

// The 19 bytes a save writes right after start: record mode, the name PLAYFILE.TXT in bytes 6 to
// 17 and a repeat byte of 1 at offset 18. The save and load checks compare against it or against a
// copy changed at named offsets.
const Bytes kDefaults = {0x00, 0x60, 0x06, 0x00, 0x00, 0x03, 'P', 'L', 'A', 'Y',
                         'F',  'I',  'L',  'E',  '.',  'T',  'X', 'T', 0x01};
// Play mode (byte 5 is 0x04), the name LOG.TXT padded with 0x01 to twelve bytes, and a repeat byte
// of 5; kPlayLogShown is what loading it shows.
const Bytes kPlayLog = {0x04, 0x80, 0x06, 0x00, 0x00, 0x04, 'L',  'O',  'G', '.',
                        'T',  'X',  'T',  0x01, 0x01, 0x01, 0x01, 0x01, 0x05};

using SaveTest = MainWindowTest;

// Saving twice shows that the bytes depend only on the window's state and not on the file an
// earlier save left; a save that works shows no box.
TEST_F(SaveTest, DefaultsRightAfterStart) {
  EXPECT_EQ(SaveSlot1(), kDefaults);
  EXPECT_EQ(SaveSlot1(), kDefaults) << "saving again gives the same bytes";
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(SaveTest, EachButtonWritesItsSlotOnTheDriveInTheBox) {
  // The slot is filled first with 100 bytes, so the 19-byte check proves the save truncates the
  // file rather than writing over only its start.
  WriteFile(Slot('E', 2), Bytes(100, 0xAA));
  Open();
  // Clearing first leaves the box holding exactly the typed text; only the letter E picks the
  // volume, and the unwritten D slot shows no default drive was used.
  driver->Clear(IDC_DRIVE);
  driver->Type(IDC_DRIVE, "E: STICK");
  driver->Click(IDC_SAVE_CONFIG2);
  driver->Click(IDC_SAVE_CONFIG3);
  EXPECT_EQ(ReadFile(Slot('E', 2)), kDefaults) << "100 bytes replaced by 19";
  EXPECT_EQ(ReadFile(Slot('E', 3)), kDefaults);
  EXPECT_FALSE(fs::exists(Slot('D', 2)));
}

// A drive text without a letter names no drive: the save reaches no
// volume, not even the one of the working folder, and says so.
TEST_F(SaveTest, TextWithoutDriveLetterSavesNowhere) {
  // A working folder inside the E volume is where a letterless path resolved against the working
  // folder would land; the last two checks rule that out.
  fs::create_directories(root / "e" / "sub");
  workingDirectory = (root / "e" / "sub").string();
  UseVolumes();
  // Both texts lack a letter; the boxes are cleared each round, so each text must produce exactly
  // one message of its own.
  for (const char* text : {"STICK", ""}) {
    boxes.Clear();
    driver->Clear(IDC_DRIVE);
    driver->Type(IDC_DRIVE, text);
    driver->Click(IDC_SAVE_CONFIG3);
    ASSERT_EQ(boxes.Calls().size(), 1u) << '"' << text << '"';
    EXPECT_EQ(boxes.Calls()[0].text,
              "Datei 'Config3.ini' konnte nicht erstellt werden!\n"
              "Laufwerk gewählt? Schreibschutz vorhanden?");
  }
  EXPECT_FALSE(fs::exists(Slot('E', 3)));
  EXPECT_FALSE(fs::exists(root / "e" / "sub" / "Config3.ini"));
}

#ifndef _WIN32
// A stick can carry a slot file that links to a file of this machine: a
// save must not overwrite it, and a load must not read it.
TEST_F(SaveTest, SlotFileLinkingOffTheStickIsNeitherWrittenNorRead) {
  // The victim lies outside the stick's folder and holds kPlayLog, so a write through the link
  // would change its bytes and a read through it would switch the window to play.
  const fs::path victim = root / "victim";
  WriteFile(victim, kPlayLog);
  fs::create_symlink(victim, Slot('E', 1));
  driver->Clear(IDC_DRIVE);
  driver->Type(IDC_DRIVE, "E:");
  driver->Click(IDC_SAVE_CONFIG1);
  driver->Click(IDC_LOAD_CONFIG1);
  // One box per click, in click order: the save's message first, then the load's.
  ASSERT_EQ(boxes.Calls().size(), 2u);
  EXPECT_EQ(boxes.Calls()[0].text,
            "Datei 'Config1.ini' konnte nicht erstellt werden!\n"
            "Laufwerk gewählt? Schreibschutz vorhanden?");
  EXPECT_EQ(boxes.Calls()[1].text,
            "Datei 'Config1.ini' konnte nicht gelesen werden!\n"
            "Laufwerk gewählt? Leseberechtigung vorhanden?");
  EXPECT_EQ(ReadFile(victim), kPlayLog);
  // The link itself must still be there, not replaced by a regular file.
  EXPECT_TRUE(fs::is_symlink(Slot('E', 1)));
  // Record mode still checked shows that nothing of the linked kPlayLog was applied.
  EXPECT_EQ(State(IDC_MODE_RECORD).check, BST_CHECKED) << "the load took the linked record";
}
#endif

TEST_F(SaveTest, PlayModesWriteTheirCodesAndName) {
  PutWindowInPlay();
  EXPECT_EQ(SaveSlot1(), kPlayLog);

  // Only byte 5 changes, from 0x04 to 0x44; bytes 0 and 1 keep the rate last chosen in the window.
  driver->Click(IDC_DEVICE_BAUD);  // the logger sets the rate: the last one is still saved
  Bytes deviceBaud = kPlayLog;
  deviceBaud[5] = 0x44;
  EXPECT_EQ(SaveSlot1(), deviceBaud);
}

TEST_F(SaveTest, RecordModeStillWritesNameAndRepeatCount) {
  // Play-mode fields are set and then record mode is chosen again; byte 5 goes back to 0x03, but
  // the name and the endless repeat byte 0xFF are still written.
  driver->Click(IDC_MODE_PLAY);
  driver->Clear(IDC_PLAYFILE);
  driver->Type(IDC_PLAYFILE, "ABCDEFGH.TXT");
  driver->Click(IDC_REPEAT_ENDLESS);
  driver->Click(IDC_MODE_RECORD);
  const Bytes bytes = SaveSlot1();
  ASSERT_EQ(bytes.size(), 19u);
  EXPECT_EQ(bytes[5], 0x03);
  EXPECT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 18), "ABCDEFGH.TXT");
  EXPECT_EQ(bytes[18], 0xFF);
}

TEST_F(SaveTest, NameOutsideAsciiIsWrittenInTheCodePage) {
  driver->Click(IDC_MODE_PLAY);
  driver->Clear(IDC_PLAYFILE);
  // Ä is written as 0xC4 and € as 0x80, while ✓, which has no byte in the code page, becomes '?'.
  driver->Type(IDC_PLAYFILE, "Ä€\u2713.TXT");
  const Bytes bytes = SaveSlot1();
  EXPECT_EQ(Bytes(bytes.begin() + 6, bytes.begin() + 13),
            (Bytes{0xC4, 0x80, '?', '.', 'T', 'X', 'T'}));
}

TEST_F(SaveTest, FailuresShowTheMessageAndKeepTheOldFile) {
  const Bytes old = {1, 2, 3};
  const std::string createFailed =
      "Datei 'Config1.ini' konnte nicht erstellt werden!\nLaufwerk gewählt? Schreibschutz "
      "vorhanden?";
  const struct {
    const char* name;
    std::function<void(MainWindowTest&)> arrange;
    std::string message;
  } cases[] = {
      {"no such drive",
       [](MainWindowTest& t) {
         t.driver->Clear(IDC_DRIVE);
         t.driver->Type(IDC_DRIVE, "Q:");
       },
       createFailed},
      {"write-protected file", [](MainWindowTest& t) { ::chmod(t.Slot('D', 1).c_str(), 0444); },
       createFailed},
  };
  // Each case first restores the old three bytes with mode 0644, so the previous case's read-only
  // file does not carry over; Open and boxes.Clear follow, so that only the save's message is
  // counted.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Slot('D', 1), old);
    ::chmod(Slot('D', 1).c_str(), 0644);
    Open();
    boxes.Clear();
    // The arrange step runs after Open, so its drive text or file mode is what the click sees.
    c.arrange(*this);
    driver->Click(IDC_SAVE_CONFIG1);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, c.message);
    EXPECT_EQ(boxes.Calls()[0].caption, "Fehler");
    EXPECT_EQ(boxes.Calls()[0].style, MB_ICONERROR);
    // A failed save leaves the old file byte for byte.
    EXPECT_EQ(ReadFile(Slot('D', 1)), old);
  }
}

// A full stick has no room for the temporary file of a safe save; the slot
// file that is there is rewritten in place. Only without one does the save
// fail, and then the person is not told of an old file that never was.
TEST_F(SaveTest, FullStickRewritesTheSlotFileInPlace) {
  WriteFile(Slot('D', 1), kPlayLog);
  {
    // The write fault lasts only for this block; the braces end it before the checks and before
    // the next save.
    platform::seam::ScopedFault full(platform::seam::SysCall::write, ENOSPC);
    driver->Click(IDC_SAVE_CONFIG1);
  }
  // With a slot file present the save rewrites it in place: there is no message, the defaults are
  // in the file, and the folder holds that single file.
  EXPECT_TRUE(boxes.Calls().empty());
  EXPECT_EQ(ReadFile(Slot('D', 1)), kDefaults);
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "d"), fs::directory_iterator()), 1)
      << "no temporary file is left";

  // Without a slot file there is nothing to rewrite in place, so the save fails and the message
  // says that no file was created; the folder is left empty.
  fs::remove(Slot('D', 1));
  {
    platform::seam::ScopedFault full(platform::seam::SysCall::write, ENOSPC);
    driver->Click(IDC_SAVE_CONFIG1);
  }
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].text,
            "Datei 'Config1.ini' konnte nicht geschrieben werden!\nDer Datenträger ist voll.\n"
            "Es wurde keine Datei angelegt.");
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "d"), fs::directory_iterator()), 0);
  // Once the fault is gone a save works again, so the failure left no state behind.
  EXPECT_EQ(SaveSlot1(), kDefaults) << "the next save works";
}

// Loading ------------------------------------------------------------------

struct LoadCase {
  // The row's name, used by PrintTo and as the test name by the name generator at the end of the
  // row list.
  const char* name = "";
  Bytes file = {};
  // Clicks that set a starting state which the load must then undo or keep.
  std::vector<int> before = {};  // clicks before the load
  int modeRadio = 0;             // checked afterwards
  bool deviceBaudEnabled = false;
  bool deviceBaudChecked = false;
  bool baudEnabled = false;
  int baudRadio = 0;
  int dataRadio = 0;
  int stopRadio = 0;
  int parityRadio = 0;
  const char* playFile = "";
  int repeatRadio = 0;
  bool repeatValueEnabled = false;
  const char* repeatValue = "";
  // Shows which settings the load left behind, which may differ from the file, as the unknown-mode
  // rows show.
  Bytes savedAfter = {};  // what "Speicher Config1" writes next
};

// Takes a copy and sets each (offset, value) pair; offsets must be below the size, since
// operator[] does not check. With(kDefaults, {{18, 0xFF}}) is kDefaults with the endless repeat
// byte.
Bytes With(Bytes bytes, std::initializer_list<std::pair<size_t, std::uint8_t>> changes) {
  for (auto [at, value] : changes) bytes[at] = value;
  return bytes;
}

// Twelve 0x01 bytes, the filler of unused name bytes; WithName pads with it.
const Bytes kEmptyName(12, 0x01);

// GoogleTest prints a parameter through this, so a failure names the row instead of dumping its
// bytes.
void PrintTo(const LoadCase& load, std::ostream* out) {
  *out << load.name;
}

class LoadTest : public MainWindowTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadTest, ControlsAndSettingsFollowTheRecord) {
  const LoadCase& c = GetParam();
  // The order matters: the clicks come first, then the file is written, then the load runs; a load
  // that reads the file shows no box.
  for (int id : c.before) driver->Click(id);
  WriteFile(Slot('D', 1), c.file);
  driver->Click(IDC_LOAD_CONFIG1);
  EXPECT_TRUE(boxes.Calls().empty());

  EXPECT_TRUE(Checked(c.modeRadio));
  // The mode radio that was not expected must be unchecked.
  EXPECT_FALSE(Checked(c.modeRadio == IDC_MODE_PLAY ? IDC_MODE_RECORD : IDC_MODE_PLAY));
  EXPECT_EQ(Enabled(IDC_DEVICE_BAUD), c.deviceBaudEnabled);
  EXPECT_EQ(Checked(IDC_DEVICE_BAUD), c.deviceBaudChecked);
  // Every baud radio follows baudEnabled, and only baudRadio is checked.
  for (const auto& baud : kBaudRadios) {
    EXPECT_EQ(Enabled(baud.radioId), c.baudEnabled) << baud.caption;
    EXPECT_EQ(Checked(baud.radioId), baud.radioId == c.baudRadio) << baud.caption;
  }
  for (const auto& row : kDataBitsRadios)
    EXPECT_EQ(Checked(row.radioId), row.radioId == c.dataRadio);
  for (const auto& row : kStopBitsRadios)
    EXPECT_EQ(Checked(row.radioId), row.radioId == c.stopRadio);
  for (const auto& row : kParityRadios)
    EXPECT_EQ(Checked(row.radioId), row.radioId == c.parityRadio);
  EXPECT_EQ(Text(IDC_PLAYFILE), c.playFile);
  for (int id : {IDC_REPEAT_ONCE, IDC_REPEAT_COUNT, IDC_REPEAT_ENDLESS}) {
    EXPECT_EQ(Checked(id), id == c.repeatRadio) << id;
  }
  EXPECT_EQ(Enabled(IDC_REPEAT_VALUE), c.repeatValueEnabled);
  EXPECT_EQ(Text(IDC_REPEAT_VALUE), c.repeatValue);
  EXPECT_EQ(SaveSlot1(), c.savedAfter);
}

const std::vector<int> kInPlay = {IDC_MODE_PLAY, IDC_REPEAT_ENDLESS};
// Play mode with "Wert" chosen: the repeat edit is enabled and holds "2".
const std::vector<int> kPlayingAValue = {IDC_MODE_PLAY, IDC_REPEAT_COUNT};
const std::vector<int> kPlayingOnDeviceBaud = {IDC_MODE_PLAY, IDC_DEVICE_BAUD};

// Writes the name into bytes 6 to 17, pads the rest with 0x01 and sets repeat byte 18;
// WithName(kPlayLog, "", 1) yields twelve 0x01 bytes and a repeat of 1. Only the first twelve
// characters of a longer name are written.
Bytes WithName(Bytes bytes, std::string_view name, std::uint8_t repeat) {
  for (size_t i = 0; i < kEmptyName.size(); ++i) {
    bytes[6 + i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : kEmptyName[i];
  }
  bytes[18] = repeat;
  return bytes;
}

// Appends one byte; the TwentyBytes row shows a load reads only the first 19.
Bytes Longer(Bytes bytes, std::uint8_t extra) {
  bytes.push_back(extra);
  return bytes;
}

// What a load shows, for a record at the start values and for play LOG.TXT
// five times at 115,200 baud; rows name what differs.
const LoadCase kRecordShown = {
    .modeRadio = IDC_MODE_RECORD,
    .deviceBaudEnabled = false,
    .deviceBaudChecked = false,
    .baudEnabled = true,
    .baudRadio = IDC_BAUD_9600,
    .dataRadio = IDC_DATABITS_8,
    .stopRadio = IDC_STOPBITS_1,
    .parityRadio = IDC_PARITY_NONE,
    .playFile = "PLAYFILE.TXT",
    .repeatRadio = IDC_REPEAT_ONCE,
    .repeatValueEnabled = false,
    .repeatValue = "2",
};
const LoadCase kPlayLogShown = {
    .modeRadio = IDC_MODE_PLAY,
    .deviceBaudEnabled = true,
    .deviceBaudChecked = false,
    .baudEnabled = true,
    .baudRadio = IDC_BAUD_115200,
    .dataRadio = IDC_DATABITS_8,
    .stopRadio = IDC_STOPBITS_1,
    .parityRadio = IDC_PARITY_NONE,
    .playFile = "LOG.TXT",
    .repeatRadio = IDC_REPEAT_COUNT,
    .repeatValueEnabled = true,
    .repeatValue = "5",
};

// shown, changed as the row says.
LoadCase Shown(LoadCase shown, const std::function<void(LoadCase&)>& change) {
  // Works on a copy, so the shared kRecordShown and kPlayLogShown stay unchanged for the other
  // rows.
  change(shown);
  return shown;
}

// Fills in the row's name, bytes and clicks on a copy of what the load shows.
LoadCase Row(LoadCase shown, const char* name, Bytes file, Bytes savedAfter,
             std::vector<int> before = {}) {
  shown.name = name;
  shown.file = std::move(file);
  shown.savedAfter = std::move(savedAfter);
  shown.before = std::move(before);
  return shown;
}

// Once or endless: the repeat edit is disabled and keeps its "2".
void NoCount(LoadCase& c, int radio) {
  c.repeatRadio = radio;
  c.repeatValueEnabled = false;
  c.repeatValue = "2";
}

// The last row shows that baud bytes of 0 and the frame codes 1, 3 and 0x10 show the start radios,
// yet the save writes those bytes back as read.
INSTANTIATE_TEST_SUITE_P(
    Records, LoadTest,
    ::testing::Values(
        Row(Shown(kRecordShown, [](LoadCase& c) { c.repeatRadio = IDC_REPEAT_ENDLESS; }),
            "RecordWhileInPlay", kDefaults, With(kDefaults, {{18, 0xFF}}), kInPlay),
        // The repeat edit was enabled: record mode disables it with the
        // other play controls, and the count chosen stays.
        Row(Shown(kRecordShown, [](LoadCase& c) { c.repeatRadio = IDC_REPEAT_COUNT; }),
            "RecordWhilePlayingAValue", kDefaults, With(kDefaults, {{18, 2}}), kPlayingAValue),
        // Device baud was checked: a play record unchecks it and enables
        // the baud radios again.
        Row(kPlayLogShown, "PlayWhileOnDeviceBaud", kPlayLog, kPlayLog, kPlayingOnDeviceBaud),
        // Once and endless disable the repeat edit that "Wert" enabled.
        Row(Shown(kPlayLogShown, [](LoadCase& c) { NoCount(c, IDC_REPEAT_ENDLESS); }),
            "EndlessWhilePlayingAValue", With(kPlayLog, {{18, 0xFF}}), With(kPlayLog, {{18, 0xFF}}),
            kPlayingAValue),
        // An unknown mode takes only the frame: the play controls stay as
        // they were, the repeat edit enabled.
        Row(Shown(kPlayLogShown,
                  [](LoadCase& c) {
                    // Mode byte 0x05 takes only the frame bytes 2 to 4 (a 2 in byte 2 shows six
                    // data bits); the baud, name and count stay as the clicks left them, and the
                    // save keeps 0x05.
                    c.baudRadio = IDC_BAUD_9600;
                    c.dataRadio = IDC_DATABITS_6;
                    c.playFile = "PLAYFILE.TXT";
                    c.repeatValue = "2";
                  }),
            "UnknownModeWhilePlayingAValue", With(kPlayLog, {{5, 0x05}, {2, 2}}),
            With(kDefaults, {{5, 0x05}, {2, 2}, {18, 2}}), kPlayingAValue),
        Row(kPlayLogShown, "PlayLogFiveTimes", kPlayLog, kPlayLog),
        Row(Shown(kPlayLogShown,
                  [](LoadCase& c) {
                    // Byte 5 of 0x44 checks device baud and disables the baud radios; the window
                    // keeps its own 9600 radio, and the save writes bytes 0 and 1 from kDefaults
                    // instead of the file's.
                    c.deviceBaudChecked = true;
                    c.baudEnabled = false;
                    c.baudRadio = IDC_BAUD_9600;
                  }),
            "DeviceBaudKeepsTheWindowsRate", With(kPlayLog, {{5, 0x44}}),
            With(kPlayLog, {{0, 0x00}, {1, 0x60}, {5, 0x44}})),
        Row(Shown(kPlayLogShown,
                  [](LoadCase& c) {
                    // Frame bytes 4, 8 and 0x20 show seven data bits, two stop bits and even
                    // parity; a repeat byte of 0xFF shows endless.
                    c.dataRadio = IDC_DATABITS_7;
                    c.stopRadio = IDC_STOPBITS_2;
                    c.parityRadio = IDC_PARITY_EVEN;
                    NoCount(c, IDC_REPEAT_ENDLESS);
                  }),
            "Endless7E2", With(kPlayLog, {{2, 4}, {3, 8}, {4, 0x20}, {18, 0xFF}}),
            With(kPlayLog, {{2, 4}, {3, 8}, {4, 0x20}, {18, 0xFF}})),
        Row(Shown(kPlayLogShown,
                  [](LoadCase& c) {
                    c.dataRadio = IDC_DATABITS_5;
                    c.parityRadio = IDC_PARITY_ODD;
                    // A repeat byte of 0 shows as the count "0", not as once or endless.
                    c.repeatValue = "0";
                  }),
            "RepeatZero", With(kPlayLog, {{18, 0}, {4, 0x30}, {2, 0}}),
            With(kPlayLog, {{18, 0}, {4, 0x30}, {2, 0}})),
        Row(Shown(kPlayLogShown,
                  [](LoadCase& c) {
                    // A name of only 0x01 filler shows as empty, and a repeat of 1 shows as once.
                    c.playFile = "";
                    NoCount(c, IDC_REPEAT_ONCE);
                  }),
            "RepeatOnceEmptyName", WithName(kPlayLog, "", 1), WithName(kPlayLog, "", 1)),
        Row(Shown(kPlayLogShown, [](LoadCase& c) { c.playFile = "ABCDEFGH.TXT"; }),
            "TwelveLetterName", WithName(kPlayLog, "ABCDEFGH.TXT", 5),
            WithName(kPlayLog, "ABCDEFGH.TXT", 5)),
        Row(kPlayLogShown, "TwentyBytesReadFromTheFirst19", Longer(kPlayLog, 0x77), kPlayLog),
        Row(Shown(kRecordShown,
                  [](LoadCase& c) {
                    c.dataRadio = IDC_DATABITS_6;
                    c.stopRadio = IDC_STOPBITS_2;
                    c.parityRadio = IDC_PARITY_ODD;
                  }),
            "UnknownModeTakesOnlyTheFrame", With(kPlayLog, {{5, 0x05}, {2, 2}, {3, 8}, {4, 0x30}}),
            With(kDefaults, {{5, 0x05}, {2, 2}, {3, 8}, {4, 0x30}})),
        Row(kRecordShown, "BaudCodeZeroAndOddFrameCodes",
            With(kDefaults, {{0, 0}, {1, 0}, {2, 1}, {3, 3}, {4, 0x10}}),
            With(kDefaults, {{0, 0}, {1, 0}, {2, 1}, {3, 3}, {4, 0x10}}))),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(MainWindowTest, ShortFileIsIgnoredWithoutAWord) {
  // A file of 0 bytes, or of 18 bytes, one short of a record, is skipped with no message; record
  // mode and the start baud code stay.
  for (size_t size : {0u, 18u}) {
    WriteFile(Slot('D', 1), Bytes(kPlayLog.begin(), kPlayLog.begin() + static_cast<long>(size)));
    driver->Click(IDC_LOAD_CONFIG1);
    EXPECT_TRUE(boxes.Calls().empty()) << size;
    EXPECT_TRUE(Checked(IDC_MODE_RECORD)) << size;
    EXPECT_EQ(Settings().baudCode, 96u) << size;
  }
}

TEST_F(MainWindowTest, MissingSlotFileShowsItsMessage) {
  // Nothing was written to slot 2, so the load finds no file.
  driver->Click(IDC_LOAD_CONFIG2);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].text,
            "Datei 'Config2.ini' konnte nicht gelesen werden!\nLaufwerk gewählt? "
            "Leseberechtigung vorhanden?");
  EXPECT_EQ(boxes.Calls()[0].caption, "Fehler");
  EXPECT_EQ(boxes.Calls()[0].style, MB_ICONERROR);
  EXPECT_TRUE(Checked(IDC_MODE_RECORD));
}

TEST_F(MainWindowTest, FailingReadChangesNothing) {
  WriteFile(Slot('D', 3), kPlayLog);
  {
    // The read fails with EIO inside this block; the message and the untouched settings show that
    // a failed read applies no part of the record.
    platform::seam::ScopedFault broken(platform::seam::SysCall::read, EIO);
    driver->Click(IDC_LOAD_CONFIG3);
  }
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_THAT(boxes.Calls()[0].text, HasSubstr("Datei 'Config3.ini' konnte nicht gelesen werden!"));
  EXPECT_TRUE(Checked(IDC_MODE_RECORD));
  EXPECT_EQ(Settings().baudCode, 96u);
}

TEST_F(MainWindowTest, LoadedNameRoundTripsItsBytes) {
  Bytes file = kPlayLog;
  // Bytes above 0x7F and control bytes in the name must come back unchanged when the name is saved
  // again.
  const Bytes name = {0xC4, 0xE9, 0x80, 0x81, 0xFF, 0x02, '.', 'T', 'X', 'T', 0x7F, 'Z'};
  std::copy(name.begin(), name.end(), file.begin() + 6);
  WriteFile(Slot('D', 1), file);
  driver->Click(IDC_LOAD_CONFIG1);
  EXPECT_EQ(SaveSlot1(), file);
}

}  // namespace
}  // namespace uitest
