// Clicks on the setting controls: the field each writes, the operating
// states with their enabled controls, and the repeat value's rules.
#include "MainWindowFixture.h"
#include "config/CodeTables.h"
#include "records/ControlTables.h"

namespace uitest {
namespace {

using SettingControlsTest = MainWindowTest;

// Clicks every radio of each group in table order and checks that the matching settings field
// takes that row's code after each click, so a group left out of the handler or given the wrong
// field fails on its first row.
TEST_F(SettingControlsTest, EachFrameRadioWritesItsCode) {
  for (const auto& baud : kBaudRadios) {
    driver->Click(baud.radioId);
    EXPECT_EQ(Settings().baudCode, baud.code) << baud.caption;
  }
  for (const auto& choice : kDataBitsRadios) {
    driver->Click(choice.radioId);
    EXPECT_EQ(Settings().dataBitsCode, choice.code);
  }
  for (const auto& choice : kStopBitsRadios) {
    driver->Click(choice.radioId);
    EXPECT_EQ(Settings().stopBitsCode, choice.code);
  }
  for (const auto& choice : kParityRadios) {
    driver->Click(choice.radioId);
    EXPECT_EQ(Settings().parityCode, choice.code);
  }
  // The start bit has one choice and no field.
  const LoggerSettings before = Settings();
  driver->Click(IDC_STARTBIT_1);
  EXPECT_TRUE(Checked(IDC_STARTBIT_1));
  // Encoding both settings with the same empty name compares every field that reaches the saved
  // record at once, so the start-bit click must leave all of them unchanged.
  EXPECT_EQ(Record(EncodeConfigRecord(Settings(), "")), Record(EncodeConfigRecord(before, "")));
}

enum class Baud { Enabled, Disabled };

// One row of the operating-state table: the clicks made in order on a freshly opened window, then
// the mode code and the enabled and checked states expected afterwards.
struct OperatingState {
  const char* name;
  std::vector<int> clicks;
  std::uint8_t mode;
  bool playControls;  // 1013, 1072, 1073, 1074, 1078
  bool repeatValue;   // 1046
  Baud baud;
  bool deviceBaudChecked;
};

// Lets test output print a failing parameter by its name instead of its raw bytes.
void PrintTo(const OperatingState& state, std::ostream* out) {
  *out << state.name;
}

class OperatingStates : public MainWindowTest,
                        public ::testing::WithParamInterface<OperatingState> {};

// Each case runs on its own window opened by the fixture's SetUp, so no clicks carry over between
// rows.
TEST_P(OperatingStates, ClicksLeadToTheState) {
  const OperatingState& expected = GetParam();
  for (int id : expected.clicks) driver->Click(id);
  EXPECT_EQ(Settings().modeCode, expected.mode);
  for (int id :
       {IDC_PLAYFILE, IDC_REPEAT_ONCE, IDC_REPEAT_COUNT, IDC_REPEAT_ENDLESS, IDC_DEVICE_BAUD}) {
    EXPECT_EQ(Enabled(id), expected.playControls) << id;
  }
  EXPECT_EQ(Enabled(IDC_REPEAT_VALUE), expected.repeatValue);
  for (const auto& baud : kBaudRadios) {
    EXPECT_EQ(Enabled(baud.radioId), expected.baud == Baud::Enabled) << baud.caption;
  }
  EXPECT_EQ(Checked(IDC_DEVICE_BAUD), expected.deviceBaudChecked);
  // Every row begins with a play click, so mode 3 occurs only when record was the last mode
  // clicked; the two mode radios must then mirror that.
  EXPECT_EQ(Checked(IDC_MODE_PLAY), expected.mode != 3);
  EXPECT_EQ(Checked(IDC_MODE_RECORD), expected.mode == 3);
  EXPECT_TRUE(Enabled(IDC_NAME_HELP));
}

const int kPlay = IDC_MODE_PLAY, kRecord = IDC_MODE_RECORD, kDevice = IDC_DEVICE_BAUD,
          kValue = IDC_REPEAT_COUNT, kOnce = IDC_REPEAT_ONCE;

// The lambda turns each row's name into the test name, so names must stay unique identifiers. In
// "DeviceBaudRecordPlay" the mode returns to 68 because record keeps the checkbox checked; in
// "ValueRecordPlay" the value edit stays disabled until the count radio is clicked again.
INSTANTIATE_TEST_SUITE_P(
    Table, OperatingStates,
    ::testing::Values(
        OperatingState{"Play", {kPlay}, 4, true, false, Baud::Enabled, false},
        OperatingState{"PlayTwice", {kPlay, kPlay}, 4, true, false, Baud::Enabled, false},
        OperatingState{"DeviceBaud", {kPlay, kDevice}, 68, true, false, Baud::Disabled, true},
        OperatingState{
            "DeviceBaudOff", {kPlay, kDevice, kDevice}, 4, true, false, Baud::Enabled, false},
        OperatingState{"DeviceBaudThenRecord",
                       {kPlay, kDevice, kRecord},
                       3,
                       false,
                       false,
                       Baud::Enabled,
                       true},
        OperatingState{"DeviceBaudRecordPlay",
                       {kPlay, kDevice, kRecord, kPlay},
                       68,
                       true,
                       false,
                       Baud::Disabled,
                       true},
        OperatingState{"Value", {kPlay, kValue}, 4, true, true, Baud::Enabled, false},
        OperatingState{
            "ValueThenOnce", {kPlay, kValue, kOnce}, 4, true, false, Baud::Enabled, false},
        OperatingState{"ValueRecordPlay",
                       {kPlay, kValue, kRecord, kPlay},
                       4,
                       true,
                       false,
                       Baud::Enabled,
                       false},
        OperatingState{"ValueRecordPlayValue",
                       {kPlay, kValue, kRecord, kPlay, kValue},
                       4,
                       true,
                       true,
                       Baud::Enabled,
                       false}),
    [](const auto& param) { return std::string(param.param.name); });

// With device baud on, the baud radios are disabled but keep their last check, so 19200 stays
// checked with code 192, and a click on 300 changes nothing.
TEST_F(SettingControlsTest, DeviceBaudKeepsTheLastRateChosen) {
  driver->Click(IDC_BAUD_19200);
  driver->Click(IDC_MODE_PLAY);
  driver->Click(IDC_DEVICE_BAUD);
  EXPECT_EQ(Settings().modeCode, 68);
  EXPECT_EQ(Settings().baudCode, 192u);
  EXPECT_TRUE(Checked(IDC_BAUD_19200));
  driver->Click(IDC_BAUD_300);  // disabled: the click does nothing
  EXPECT_EQ(Settings().baudCode, 192u);
}

// Record disables the device-baud checkbox without clearing its check, which is why going back to
// play restores mode 68.
TEST_F(SettingControlsTest, PlayUnchecksRecordButLeavesTheCheckBox) {
  driver->Click(IDC_MODE_PLAY);
  driver->Click(IDC_DEVICE_BAUD);
  driver->Click(IDC_MODE_RECORD);
  EXPECT_FALSE(Checked(IDC_MODE_PLAY));
  EXPECT_TRUE(Checked(IDC_DEVICE_BAUD));
  driver->Click(IDC_MODE_PLAY);
  EXPECT_FALSE(Checked(IDC_MODE_RECORD));
  EXPECT_TRUE(Checked(IDC_DEVICE_BAUD));
}

// The count radio reads whatever text the edit shows; endless stores 255 and disables the edit
// without clearing it. Byte 18 of the saved record carries the count, so endless saves as 0xFF
// even in record mode.
TEST_F(SettingControlsTest, RepeatChoicesAndTheirCounts) {
  driver->Click(IDC_MODE_PLAY);
  driver->Click(IDC_REPEAT_COUNT);  // reads the "2" shown since start-up
  EXPECT_EQ(Settings().repeatCount, 2u);
  driver->Click(IDC_REPEAT_ENDLESS);
  EXPECT_EQ(Settings().repeatCount, 255u);
  EXPECT_FALSE(Enabled(IDC_REPEAT_VALUE));
  EXPECT_EQ(Text(IDC_REPEAT_VALUE), "2");
  driver->Click(IDC_MODE_RECORD);  // the choice is kept and saved in record mode too
  EXPECT_EQ(Settings().repeatCount, 255u);
  EXPECT_EQ(SaveSlot1()[18], 0xFF);
  driver->Click(IDC_MODE_PLAY);
  driver->Click(IDC_REPEAT_ONCE);
  EXPECT_EQ(Settings().repeatCount, 1u);
}

// One typing step: the keys typed, then the count and edit text expected right after.
struct Typing {
  const char* keys;
  std::uint32_t count;
  const char* text;
};

// Open replaces the window before each sequence, so texts never carry over. Traced cases: "3",
// "30", then "300" reads above 254 and the text is rewritten to "254"; "-1" also becomes 254; text
// beginning with a letter reads 0 and is kept; "1x" reads 1; a fourth digit is refused, leaving
// "123".
TEST_F(SettingControlsTest, TypedRepeatValuesAreClampedTo254) {
  const struct {
    const char* name;
    std::vector<Typing> steps;
  } sequences[] = {
      {"3 0 0", {{"3", 3, "3"}, {"0", 30, "30"}, {"0", 254, "254"}}},
      {"minus", {{"-", 0, "-"}, {"1", 254, "254"}}},
      {"letters", {{"a", 0, "a"}, {"7", 0, "a7"}}},
      {"digits then letter", {{"1", 1, "1"}, {"x", 1, "1x"}}},
      {"limit of three", {{"1234", 123, "123"}}},
  };
  for (const auto& sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    Open();
    driver->Click(IDC_MODE_PLAY);
    driver->Click(IDC_REPEAT_COUNT);
    driver->Clear(IDC_REPEAT_VALUE);
    EXPECT_EQ(Settings().repeatCount, 0u) << "an empty text reads as 0";
    for (const auto& step : sequence.steps) {
      driver->Type(IDC_REPEAT_VALUE, step.keys);
      EXPECT_EQ(Settings().repeatCount, step.count) << step.keys;
      EXPECT_EQ(Text(IDC_REPEAT_VALUE), step.text) << step.keys;
      EXPECT_TRUE(Checked(IDC_REPEAT_COUNT));
      EXPECT_FALSE(Checked(IDC_REPEAT_ONCE));
      EXPECT_FALSE(Checked(IDC_REPEAT_ENDLESS));
    }
  }
}

// Clicking count again rereads the empty edit as 0 instead of keeping an earlier value, and 0 is
// what gets saved.
TEST_F(SettingControlsTest, ClearedValueReadsZeroAgainOnClick) {
  driver->Click(IDC_MODE_PLAY);
  driver->Click(IDC_REPEAT_COUNT);
  driver->Clear(IDC_REPEAT_VALUE);
  driver->Click(IDC_REPEAT_ONCE);
  driver->Click(IDC_REPEAT_COUNT);
  EXPECT_EQ(Settings().repeatCount, 0u);
  EXPECT_EQ(SaveSlot1()[18], 0x00);
}

// The typed 12 and the checked count radio survive a trip through record, but the edit stays
// disabled until the count radio is clicked again.
TEST_F(SettingControlsTest, ValueSurvivesRecordAndPlayDisabledUntilClickedAgain) {
  driver->Click(IDC_MODE_PLAY);
  driver->Click(IDC_REPEAT_COUNT);
  driver->Clear(IDC_REPEAT_VALUE);
  driver->Type(IDC_REPEAT_VALUE, "12");
  driver->Click(IDC_MODE_RECORD);
  driver->Click(IDC_MODE_PLAY);
  EXPECT_TRUE(Checked(IDC_REPEAT_COUNT));
  EXPECT_FALSE(Enabled(IDC_REPEAT_VALUE));
  EXPECT_EQ(Text(IDC_REPEAT_VALUE), "12");
  EXPECT_EQ(Settings().repeatCount, 12u);
  driver->Click(IDC_REPEAT_COUNT);
  EXPECT_TRUE(Enabled(IDC_REPEAT_VALUE));
}

// The edit takes at most twelve characters, so the thirteenth typed one is dropped.
TEST_F(SettingControlsTest, PlayFileNameTakesTwelveCharacters) {
  driver->Click(IDC_MODE_PLAY);
  driver->Clear(IDC_PLAYFILE);
  driver->Type(IDC_PLAYFILE, "ABCDEFGH.TXTX");
  EXPECT_EQ(Text(IDC_PLAYFILE), "ABCDEFGH.TXT");
}

}  // namespace
}  // namespace uitest
