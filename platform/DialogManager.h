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

// The list of a drop-down combo box keeps a selected entry (or none) and
// a caret apart: typing into the field unselects the list but leaves the
// caret on the entry the text begins, so the next arrow key picks that
// entry itself; with an entry selected it picks the one above or below.
class DropDownList {
 public:
  int Selected() const { return m_selected; }
  int Caret() const { return m_caret; }

  // The list emptied: nothing selected, the caret on the first entry.
  void Reset();
  // An entry inserted at index, count entries now: the selection moves
  // with its entry, the caret stays where it is.
  void Inserted(int index, int count);
  // The program or a click selects index; out of range, none (the caret
  // stays).
  void Select(int index, int count);
  // A click on an entry of the open list selects it.
  void Picked(int index, int count);
  // The field's text changed by a person: match is the first entry the
  // text begins (none for an empty text). The open list selects it, the
  // closed one nothing; the caret goes to it, or to the first entry. The
  // first change after an arrow key or a click in the list leaves the
  // list alone, as the reference dialog manager does.
  void Edited(int match, bool open, int count);
  // The list opens and looks the field's text up as an edit does, without
  // exception; an entry found replaces the field's text.
  void Opened(int match, int count);
  // Up or Down: the entry now selected, none when the list is empty.
  std::optional<int> Arrow(bool up, int count);

 private:
  void LookUp(int match, bool open, int count);

  int m_selected = -1;
  int m_caret = 0;
  bool m_keepOnNextEdit = false;
};

// The first entry that text begins, without regard to case, as the list
// looks an edited field's text up; none for an empty text.
int FindPrefix(std::span<const std::string> list, std::string_view text);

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
