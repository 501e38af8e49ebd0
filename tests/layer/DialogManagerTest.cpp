// The dialog manager's rules on plain lists of controls: no window, no
// display. The layout is the main window's right column in miniature.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DialogManager.h"

namespace {

using platform::dialog::ArrowTarget;
using platform::dialog::GroupOf;
using platform::dialog::Item;
using platform::dialog::NextGroupItem;
using platform::dialog::NextTabItem;
using ::testing::ElementsAre;
using ::testing::Optional;

constexpr DWORD kTab = WS_TABSTOP;
constexpr DWORD kGroup = WS_GROUP;

enum : std::size_t {
  kExit,      // push button, before any group start: in the last group
  kFrame,     // group box
  kRecord,    // radio, group start
  kPlay,      // radio
  kDevice,    // check box
  kLabel,     // static text, group start
  kOnce,      // radio, group start
  kCount,     // radio
  kValue,     // edit
  kEndless,   // radio
  kDrive,     // combo box, group start
  kFootnote,  // static text, group start
};

std::vector<Item> Controls() {
  return {
      {ControlKind::PushButton, kTab},
      {ControlKind::GroupBox, 0},
      {ControlKind::RadioButton, kGroup | kTab | BS_AUTORADIOBUTTON},
      {ControlKind::RadioButton, BS_AUTORADIOBUTTON},
      {ControlKind::CheckBox, kTab | BS_AUTOCHECKBOX},
      {ControlKind::StaticText, kGroup},
      {ControlKind::RadioButton, kGroup | kTab | BS_AUTORADIOBUTTON},
      {ControlKind::RadioButton, BS_AUTORADIOBUTTON},
      {ControlKind::Edit, kTab},
      {ControlKind::RadioButton, BS_AUTORADIOBUTTON},
      {ControlKind::ComboBox, kGroup | kTab},
      {ControlKind::StaticText, kGroup},
  };
}

TEST(DialogManager, GroupsRunFromOneGroupStartToTheNextAndTheLastGoesRound) {
  const auto items = Controls();
  EXPECT_THAT(GroupOf(items, kPlay), ElementsAre(kRecord, kPlay, kDevice));
  EXPECT_THAT(GroupOf(items, kValue), ElementsAre(kOnce, kCount, kValue, kEndless));
  EXPECT_THAT(GroupOf(items, kExit), ElementsAre(kFootnote, kExit, kFrame));
  std::vector<Item> ungrouped(3, Item{ControlKind::PushButton, kTab});
  EXPECT_THAT(GroupOf(ungrouped, 1), ElementsAre(1, 2, 0));
}

TEST(DialogManager, NextGroupItemSkipsDisabledAndHiddenControlsAndGoesRound) {
  auto items = Controls();
  const struct {
    std::size_t from;
    bool previous;
    std::size_t next;
  } cases[] = {
      {kRecord, false, kPlay},  {kPlay, false, kDevice}, {kDevice, false, kRecord},
      {kRecord, true, kDevice}, {kCount, false, kValue}, {kValue, false, kEndless},
      {kEndless, false, kOnce}, {kOnce, true, kEndless}, {kExit, false, kFrame},
      {kExit, true, kFootnote}, {kDrive, false, kDrive},  // alone in its group
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NextGroupItem(items, c.from, c.previous), c.next) << c.from << " " << c.previous;
  }
  items[kValue].enabled = false;
  items[kEndless].visible = false;
  EXPECT_EQ(NextGroupItem(items, kCount, false), kOnce);
  items[kOnce].enabled = false;
  EXPECT_EQ(NextGroupItem(items, kCount, false), kCount) << "no other: the control itself";
}

TEST(DialogManager, ArrowsLeaveEditsAndComboBoxesAloneAndMoveEverythingElse) {
  const auto items = Controls();
  EXPECT_FALSE(ArrowTarget(items, kValue, false));
  EXPECT_FALSE(ArrowTarget(items, kDrive, true));
  // From a radio onto the edit of its group: the edit takes the focus as
  // from Tab, nothing is clicked.
  const auto toEdit = ArrowTarget(items, kCount, false);
  ASSERT_TRUE(toEdit);
  EXPECT_EQ(toEdit->target, kValue);
  EXPECT_FALSE(toEdit->radio);
  // From the check box round to the first radio, which may be clicked.
  const auto toRadio = ArrowTarget(items, kDevice, false);
  ASSERT_TRUE(toRadio);
  EXPECT_EQ(toRadio->target, kRecord);
  EXPECT_TRUE(toRadio->radio);
  // A push button moves on like any other control, onto the group box.
  EXPECT_EQ(ArrowTarget(items, kExit, false)->target, kFrame);
}

TEST(DialogManager, TabWalksEnabledVisibleTabStopsRoundTheDialog) {
  auto items = Controls();
  EXPECT_THAT(NextTabItem(items, std::nullopt, false), Optional(kExit));
  EXPECT_THAT(NextTabItem(items, std::nullopt, true), Optional(kDrive));
  EXPECT_THAT(NextTabItem(items, kExit, false), Optional(kRecord));
  EXPECT_THAT(NextTabItem(items, kPlay, false), Optional(kDevice))
      << "from a control without a stop";
  EXPECT_THAT(NextTabItem(items, kDrive, false), Optional(kExit));
  EXPECT_THAT(NextTabItem(items, kExit, true), Optional(kDrive));
  items[kDevice].enabled = false;
  items[kOnce].visible = false;
  EXPECT_THAT(NextTabItem(items, kRecord, false), Optional(kValue));
  for (auto& item : items) item.style &= ~WS_TABSTOP;
  EXPECT_EQ(NextTabItem(items, kExit, false), std::nullopt);
}

TEST(DialogManager, SortedInsertionIgnoresCaseAndGoesAfterEqualEntries) {
  const std::vector<std::string> list = {"b:", "C:", "d: STICK", "Ä", "ö"};
  const struct {
    const char* text;
    std::size_t index;
  } cases[] = {{"A:", 0}, {"c:", 2}, {"D:", 2}, {"d: stick", 3}, {"Z:", 3}, {"ä", 4}, {"Ü", 5}};
  for (const auto& c : cases) {
    EXPECT_EQ(platform::dialog::SortedInsertIndex(list, c.text), c.index) << c.text;
  }
  EXPECT_EQ(platform::dialog::SortedInsertIndex({}, "x"), 0u);
}

// The drop-down list's selection and caret, over three entries.
TEST(DialogManager, DropDownListArrowsTakeTheCaretsEntryWhenNoneIsSelected) {
  using platform::dialog::DropDownList;
  DropDownList list;
  EXPECT_EQ(list.Arrow(false, 0), std::nullopt) << "an empty list picks nothing";
  list.Inserted(0, 1);
  list.Inserted(1, 2);
  list.Inserted(2, 3);
  EXPECT_THAT(list.Arrow(false, 3), Optional(0)) << "none selected: the caret's entry";
  EXPECT_THAT(list.Arrow(false, 3), Optional(1));
  EXPECT_THAT(list.Arrow(false, 3), Optional(2));
  EXPECT_THAT(list.Arrow(false, 3), Optional(2)) << "no going round";
  list.Select(1, 3);
  EXPECT_THAT(list.Arrow(true, 3), Optional(0));
  EXPECT_THAT(list.Arrow(true, 3), Optional(0));

  list.Select(2, 3);
  list.Edited(0, false, 3);  // the first edit after an arrow key: left alone
  EXPECT_EQ(list.Selected(), 2);
  list.Edited(1, false, 3);  // typed into the closed box
  EXPECT_EQ(list.Selected(), -1);
  EXPECT_EQ(list.Caret(), 1);
  EXPECT_THAT(list.Arrow(true, 3), Optional(1));
  list.Edited(2, false, 3);
  list.Edited(-1, false, 3);  // no entry begins so, or emptied
  EXPECT_THAT(list.Arrow(false, 3), Optional(0));
  list.Edited(2, true, 3);
  list.Edited(2, true, 3);  // typed into the open list
  EXPECT_EQ(list.Selected(), 2);
  list.Picked(0, 3);  // a click in the list, then typing
  list.Edited(1, true, 3);
  EXPECT_EQ(list.Selected(), 0);
  list.Opened(1, 3);  // opening looks up whatever came before
  EXPECT_EQ(list.Selected(), 1);
  list.Edited(-1, true, 3);
  EXPECT_EQ(list.Selected(), -1);
  EXPECT_THAT(list.Arrow(true, 3), Optional(0)) << "the caret went to the first entry";

  list.Select(1, 3);
  list.Inserted(0, 4);  // the selection moves with its entry, the caret not
  EXPECT_EQ(list.Selected(), 2);
  EXPECT_EQ(list.Caret(), 1);
  EXPECT_THAT(list.Arrow(false, 4), Optional(1));
  list.Select(7, 4);  // out of range: none selected, the caret stays
  EXPECT_EQ(list.Selected(), -1);
  EXPECT_EQ(list.Caret(), 1);
  list.Reset();
  EXPECT_EQ(list.Selected(), -1);
  EXPECT_EQ(list.Caret(), 0);
}

TEST(DialogManager, AnEditedTextFindsTheFirstEntryItBeginsWithoutRegardToCase) {
  const std::vector<std::string> list = {"C:", "D: STICK", "d:", "Ä: LÖWE"};
  EXPECT_EQ(platform::dialog::FindPrefix(list, "d"), 1);
  EXPECT_EQ(platform::dialog::FindPrefix(list, "D: s"), 1);
  EXPECT_EQ(platform::dialog::FindPrefix(list, "d:"), 1);
  EXPECT_EQ(platform::dialog::FindPrefix(list, "ä: l"), 3);
  EXPECT_EQ(platform::dialog::FindPrefix(list, "D: STICKS"), -1);
  EXPECT_EQ(platform::dialog::FindPrefix(list, ""), -1);
}

TEST(DialogManager, DialogUnitsRoundAsMulDiv) {
  using platform::dialog::BaseUnitX;
  using platform::dialog::DluToPixelsX;
  using platform::dialog::DluToPixelsY;
  // The dialog font of Windows: base units 6 and 13.
  EXPECT_EQ(BaseUnitX(6 * 52 + 20), 6);
  EXPECT_EQ(BaseUnitX(11 * 26), 6) << "5.5 rounds up";
  EXPECT_EQ(DluToPixelsX(332, 6), 498);
  EXPECT_EQ(DluToPixelsX(3, 6), 5) << "4.5 rounds away from zero";
  EXPECT_EQ(DluToPixelsX(-3, 6), -5);
  EXPECT_EQ(DluToPixelsY(262, 13), 426);
  EXPECT_EQ(DluToPixelsY(4, 13), 7) << "6.5 rounds up";
}

}  // namespace
