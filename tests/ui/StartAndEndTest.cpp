// What the window shows when it opens, and how it ends.
#include <gmock/gmock.h>

#include "MainWindowFixture.h"
#include "config/CodeTables.h"
#include "records/ControlTables.h"
#include "ui/IconPlacement.h"

namespace uitest {
namespace {

using platform::seam::Key;
using ::testing::ElementsAre;

using StartTest = MainWindowTest;

// Each row pins one control's enabled state and check state, and its text where one is given. In
// record mode the play file, device baud and repeat controls start disabled, yet repeat-once is
// already checked: a disabled control keeps its check.
TEST_F(StartTest, ControlsStartInRecordModeWithTheDefaults) {
  struct Expected {
    int id;
    bool enabled;
    int check;
    const char* text;  // nullptr: not checked
  };
  const Expected table[] = {
      {IDC_EXIT, true, 0, nullptr},
      {IDC_INFO, true, 0, nullptr},
      {IDC_MODE_RECORD, true, 1, nullptr},
      {IDC_MODE_PLAY, true, 0, nullptr},
      {IDC_DEVICE_BAUD, false, 0, nullptr},
      {IDC_PLAYFILE, false, 0, "PLAYFILE.TXT"},
      {IDC_NAME_HELP, true, 0, nullptr},
      {IDC_REPEAT_ONCE, false, 1, nullptr},
      {IDC_REPEAT_COUNT, false, 0, nullptr},
      {IDC_REPEAT_VALUE, false, 0, "2"},
      {IDC_REPEAT_ENDLESS, false, 0, nullptr},
      {IDC_DRIVE, true, 0, "D:"},
      {IDC_LOAD_CONFIG1, true, 0, nullptr},
      {IDC_SAVE_CONFIG1, true, 0, nullptr},
      {IDC_LOAD_CONFIG2, true, 0, nullptr},
      {IDC_SAVE_CONFIG2, true, 0, nullptr},
      {IDC_LOAD_CONFIG3, true, 0, nullptr},
      {IDC_SAVE_CONFIG3, true, 0, nullptr},
      {IDC_STARTBIT_1, true, 1, nullptr},
      {IDC_DATABITS_5, true, 0, nullptr},
      {IDC_DATABITS_6, true, 0, nullptr},
      {IDC_DATABITS_7, true, 0, nullptr},
      {IDC_DATABITS_8, true, 1, nullptr},
      {IDC_STOPBITS_1, true, 1, nullptr},
      {IDC_STOPBITS_2, true, 0, nullptr},
      {IDC_PARITY_NONE, true, 1, nullptr},
      {IDC_PARITY_EVEN, true, 0, nullptr},
      {IDC_PARITY_ODD, true, 0, nullptr},
  };
  for (const auto& row : table) {
    // The same expectations run for every row, so the trace adds the control id to any failure to
    // tell which row broke.
    SCOPED_TRACE(row.id);
    EXPECT_EQ(Enabled(row.id), row.enabled);
    EXPECT_EQ(State(row.id).check, row.check);
    if (row.text) {
      EXPECT_EQ(Text(row.id), row.text);
    }
  }
  // The baud radios come from kBaudRadios, not the table above, so every entry there is covered:
  // each must be enabled, and only the one whose rate is 9600 checked.
  for (const auto& baud : kBaudRadios) {
    SCOPED_TRACE(baud.caption);
    EXPECT_TRUE(Enabled(baud.radioId));
    EXPECT_EQ(Checked(baud.radioId), baud.rate == 9600);
  }
  // Focus starts on the exit button, and the Enter test below relies on that.
  EXPECT_EQ(driver->FocusedId(), IDC_EXIT);
  EXPECT_EQ(driver->Caption(), "Vendra - Serial to USB-Stick Datalogger - Ravik 1");

  // The edit shows "2", yet the settings hold a single playback.
  const LoggerSettings& s = Settings();
  // These are the raw codes the settings hold at start; the second start below expects the same
  // baud code again.
  EXPECT_EQ(s.baudCode, 96u);
  EXPECT_EQ(s.modeCode, 3);
  EXPECT_EQ(s.dataBitsCode, 6);
  EXPECT_EQ(s.stopBitsCode, 0);
  EXPECT_EQ(s.parityCode, 0);
  EXPECT_EQ(s.repeatCount, 1u);
}

TEST_F(StartTest, TabWalksFromBeendenThroughTheEnabledTabStops) {
  // Only enabled stops appear: IDC_MODE_PLAY is enabled yet absent, and the disabled play file,
  // device baud and repeat controls are skipped.
  EXPECT_THAT(driver->TabOrder(),
              ElementsAre(IDC_EXIT, IDC_INFO, IDC_MODE_RECORD, IDC_NAME_HELP, IDC_DRIVE,
                          IDC_LOAD_CONFIG1, IDC_SAVE_CONFIG1, IDC_LOAD_CONFIG2, IDC_SAVE_CONFIG2,
                          IDC_LOAD_CONFIG3, IDC_SAVE_CONFIG3,
                          // The template's stops, and each radio that start-up
                          // checked gains one.
                          IDC_BAUD_300, IDC_BAUD_9600, IDC_STARTBIT_1, IDC_DATABITS_5,
                          IDC_DATABITS_8, IDC_STOPBITS_1, IDC_PARITY_NONE));
  driver->Press(Key::Tab);
  EXPECT_EQ(driver->FocusedId(), IDC_INFO);
  driver->Press(Key::Tab);
  EXPECT_EQ(driver->FocusedId(), IDC_MODE_RECORD);
}

TEST_F(StartTest, EnterRightAfterStartEndsTheProgram) {
  // Focus still rests on the exit button, so Enter gives the same IDOK that a click on it gives
  // below.
  driver->Press(Key::Enter);
  EXPECT_FALSE(driver->IsOpen());
  EXPECT_EQ(window->Result(), IDOK);
}

TEST_F(StartTest, EnterAfterClickingIntoTheWindowDoesNothing) {
  // A click moves focus off the exit button, after which Enter no longer ends the window, whether
  // focus is on a radio or on the drive box.
  for (int id : {IDC_PARITY_ODD, IDC_DRIVE}) {
    driver->Click(id);
    driver->Press(Key::Enter);
    EXPECT_TRUE(driver->IsOpen()) << id;
  }
  // Play mode enables the play file edit, and only then can it be clicked and tried with Enter.
  driver->Click(IDC_MODE_PLAY);
  driver->Click(IDC_PLAYFILE);
  driver->Press(Key::Enter);
  EXPECT_TRUE(driver->IsOpen());
  EXPECT_TRUE(boxes.Calls().empty());
}

// Three of the ways cancel and give IDCANCEL; only the exit button gives IDOK.
TEST_F(StartTest, EscapeCloseBoxAltF4AndBeendenEndWithoutAQuestion) {
  const struct {
    const char* how;
    INT_PTR result;
  } ends[] = {
      {"Escape", IDCANCEL}, {"close box", IDCANCEL}, {"Alt+F4", IDCANCEL}, {"Beenden", IDOK}};
  for (const auto& end : ends) {
    SCOPED_TRACE(end.how);
    // Each way closes the window, so every pass opens a fresh one.
    Open();
    driver->Click(IDC_MODE_PLAY);  // a changed setting asks nothing either
    const std::string how = end.how;
    if (how == "Escape") driver->Press(Key::Escape);
    if (how == "close box") driver->CloseBox();
    if (how == "Alt+F4") driver->Press(Key::AltF4);
    if (how == "Beenden") driver->Click(IDC_EXIT);
    EXPECT_FALSE(driver->IsOpen());
    EXPECT_EQ(window->Result(), end.result);
  }
  EXPECT_TRUE(boxes.Calls().empty());
  EXPECT_TRUE(fs::is_empty(root / "d")) << "nothing is saved on the way out";
}

// Mode and baud are changed and saved to slot 1, yet a new start still shows record mode and 9600
// baud: opening does not load a saved slot.
TEST_F(StartTest, ASecondStartShowsTheDefaultsAgain) {
  driver->Click(IDC_MODE_PLAY);
  driver->Click(IDC_BAUD_115200);
  driver->Click(IDC_SAVE_CONFIG1);
  Open();
  EXPECT_TRUE(Checked(IDC_MODE_RECORD));
  EXPECT_TRUE(Checked(IDC_BAUD_9600));
  EXPECT_EQ(Settings().baudCode, 96u);
}

TEST_F(StartTest, InfoOpensTheAboutBoxAndEnterClosesIt) {
  platform::seam::ModalRun run;
  std::string caption;
  // The callback drives the next modal dialog while it runs, and run records its template, its
  // result and whether it was left open. The click below returns only after the dialog ends, so
  // caption is set by then.
  platform::seam::OnNextModal(
      [&](platform::seam::DialogDriver& about) {
        caption = about.Caption();
        EXPECT_EQ(about.FocusedId(), IDOK);
        about.Press(Key::Enter);
      },
      &run);
  driver->Click(IDC_INFO);
  EXPECT_EQ(run.templateId, static_cast<UINT>(IDD_ABOUTBOX));
  EXPECT_EQ(caption, "Info über Ravik 1");
  // The main window is disabled while the box runs and must be enabled again once it ends.
  EXPECT_TRUE(run.ownerWasDisabled);
  EXPECT_FALSE(run.leftOpen);
  EXPECT_EQ(run.result, IDOK);
  EXPECT_TRUE(driver->IsEnabled());
}

TEST_F(StartTest, RulesDialogOpensInRecordModeAndEscapeClosesIt) {
  // The help button works in record mode, while the play file edit whose names it explains is
  // still disabled.
  ASSERT_FALSE(Enabled(IDC_PLAYFILE));
  platform::seam::ModalRun run;
  std::string caption;
  platform::seam::OnNextModal(
      [&](platform::seam::DialogDriver& rules) {
        caption = rules.Caption();
        rules.Press(Key::Escape);
      },
      &run);
  driver->Click(IDC_NAME_HELP);
  EXPECT_EQ(run.templateId, static_cast<UINT>(IDD_TIMEFORMAT));
  EXPECT_EQ(caption, "Format der Dateinamen für Wiedergabe-Datei");
  EXPECT_FALSE(run.leftOpen);
  EXPECT_EQ(run.result, IDCANCEL);
  // Settings and controls are untouched by it.
  EXPECT_TRUE(Checked(IDC_MODE_RECORD));
}

TEST_F(StartTest, SystemCommandsOpenTheAboutBoxOrEndTheWindow) {
  // Every id 16 to 31 is the About entry; other commands get default handling.
  for (UINT command : {0x10u, 0x1Fu}) {
    platform::seam::ModalRun run;
    platform::seam::OnNextModal(
        [](platform::seam::DialogDriver& about) { about.Press(Key::Escape); }, &run);
    // The message goes straight to the window, bypassing the menu, so 0x10 and 0x1F, the two ends
    // of the range, are each tried alone.
    window->SendMessage(WM_SYSCOMMAND, command, 0);
    EXPECT_EQ(run.templateId, static_cast<UINT>(IDD_ABOUTBOX)) << command;
    EXPECT_TRUE(driver->IsOpen());
  }
  // SC_CLOSE takes the default path and ends the window as the close box does, with IDCANCEL.
  window->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(driver->IsOpen());
  EXPECT_EQ(window->Result(), IDCANCEL);
}

TEST_F(StartTest, F1ShowsNothingAndChangesNothing) {
  driver->Press(Key::F1);
  EXPECT_TRUE(driver->IsOpen());
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(StartTest, EditsAndDriveBoxAreNamedByTheirLabels) {
  EXPECT_EQ(State(IDC_PLAYFILE).accessibleName, "Wiedergabedatei :");
#ifdef _WIN32
  // Windows names an edit by the static text before it, passing radios.
  EXPECT_EQ(State(IDC_REPEAT_VALUE).accessibleName, "Anzahl der Wiedergaben :");
#else
  // The layer names it by the radio in front of it, whose value it is.
  EXPECT_EQ(State(IDC_REPEAT_VALUE).accessibleName, "Wert (1 bis 254) :");
#endif
  EXPECT_EQ(State(IDC_DRIVE).accessibleName, "USB-Stick-Laufwerk :");
  EXPECT_EQ(State(IDC_MODE_PLAY).accessibleName, "Wiedergabe (Play) :");
  // The mode choice reports the radio button role and the device baud option the check box role.
  EXPECT_EQ(State(IDC_MODE_PLAY).accessibleRole, "radio button");
  EXPECT_EQ(State(IDC_DEVICE_BAUD).accessibleRole, "check box");
}

// The three expectations fit half of the slack plus one, cut toward zero: (36 - 32 + 1) / 2 = 2,
// (35 - 32 + 1) / 2 = 2, and (0 - 32 + 1) / 2 = -15, where rounding down would give -16.
TEST(IconPlacementTest, CentresAndTruncatesTowardZero) {
  EXPECT_EQ(IconOrigin(36, 32), 2);
  EXPECT_EQ(IconOrigin(35, 32), 2);
  EXPECT_EQ(IconOrigin(0, 32), -15);
}

}  // namespace
}  // namespace uitest
