// The dialog manager's rules, over a plain list of a dialog's controls in
// sibling order: which controls form a group, where Tab and the arrow keys
// move the focus, where a sorted list takes a new entry, and how dialog
// units become pixels. No toolkit here: the Qt backend wires the rules to
// its widgets; the Win32 backend has the real dialog manager instead.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DialogTemplate.h"

namespace platform::dialog {

// What the rules need to know of one control.
struct Item {
  ControlKind kind = ControlKind::PushButton;
  DWORD style = 0;  // WS_GROUP and WS_TABSTOP count
  bool enabled = true;
  bool visible = true;
};

// Edits and combo boxes keep the arrow keys (and the characters) for
// themselves; every other control leaves them to the dialog manager.
bool WantsArrows(ControlKind kind);

// The group of the control at index: from the nearest control with
// WS_GROUP at or before it up to the control before the next one, going
// round from the last control to the first, as the sibling walk does. In
// sibling order starting at the group's first control; all controls when
// none has WS_GROUP.
std::vector<std::size_t> GroupOf(std::span<const Item> items, std::size_t index);

// The next (or previous) enabled and visible control of from's group,
// going round within the group; from itself when there is no other.
std::size_t NextGroupItem(std::span<const Item> items, std::size_t from, bool previous);

// The next (or previous) enabled and visible tab stop after from, in
// sibling order and going round; without from, the first (or last) one.
// None when no control is a tab stop.
std::optional<std::size_t> NextTabItem(std::span<const Item> items, std::optional<std::size_t> from,
                                       bool previous);

// Where an arrow key takes the focus from the focused control: the next
// group item, Down and Right forwards, Up and Left backwards. A radio
// button there takes the focus as it is and is clicked when it is an
// unchecked automatic radio; any other control takes the focus as the
// Tab key gives it (an edit's text selected). None when the focused
// control keeps the key.
struct ArrowMove {
  std::size_t target;
  bool radio;
};
std::optional<ArrowMove> ArrowTarget(std::span<const Item> items, std::size_t from, bool previous);

// Where a list sorted without regard to case takes text: after every
// entry that does not sort after it.
std::size_t SortedInsertIndex(std::span<const std::string> list, std::string_view text);

// Dialog units to pixels: x·baseX/4 and y·baseY/8, rounded half away from
// zero as MulDiv rounds.
int DluToPixelsX(int x, int baseX);
int DluToPixelsY(int y, int baseY);
// The horizontal base unit from the width of "A".."Z" "a".."z" in the
// dialog font: the average character width, rounded.
int BaseUnitX(int alphabetWidth);

}  // namespace platform::dialog
