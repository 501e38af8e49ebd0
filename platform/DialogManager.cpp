/*
 * Implements the dialog rules over spans of Item in sibling order. GroupOf finds a group by
 * walking back to a WS_GROUP control and forward to the next one. NextGroupItem and ArrowTarget
 * walk within that group, while NextTabItem walks the whole list. DropDownList tracks a combo
 * list's selection and caret as events arrive, and FindPrefix and SortedInsertIndex compare
 * entries through the same UTF-8 case folding.
 */
#include "platform/DialogManager.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace platform::dialog {

namespace {

bool Reachable(const Item& item) {
  return item.enabled && item.visible;
}

// Case folded for sorting: ASCII and the Latin-1 letters in UTF-8
// (U+00C0..U+00DE, except U+00D7, fold to U+00E0..U+00FE).
std::string Folded(std::string_view text) {
  std::string folded(text);
  for (std::size_t i = 0; i < folded.size(); ++i) {
    auto& c = reinterpret_cast<unsigned char&>(folded[i]);
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<unsigned char>(c - 'A' + 'a');
    } else if (c == 0xC3 && i + 1 < folded.size()) {
      auto& next = reinterpret_cast<unsigned char&>(folded[i + 1]);
      if (next >= 0x80 && next <= 0x9E && next != 0x97)
        next = static_cast<unsigned char>(next + 0x20);
      ++i;
    }
  }
  return folded;
}

}  // namespace

bool WantsArrows(ControlKind kind) {
  return kind == ControlKind::Edit || kind == ControlKind::ComboBox;
}

std::vector<std::size_t> GroupOf(std::span<const Item> items, std::size_t index) {
  const std::size_t count = items.size();
  if (count == 0 || index >= count) return {};
  std::size_t first = index;
  // The walk goes back at most count steps, wrapping from the first control to the last. E.g. with
  // WS_GROUP only on 0 and 3 of 5 controls, index 1 walks back to 0.
  for (std::size_t step = 0; step < count && !(items[first].style & WS_GROUP); ++step) {
    first = (first + count - 1) % count;
  }
  // No control starts a group: the one group holds all, from index on.
  if (!(items[first].style & WS_GROUP)) first = index;
  std::vector<std::size_t> members{first};
  // In that example the group of 3 is {3, 4}: the walk wraps to 0 and stops at its WS_GROUP.
  for (std::size_t at = (first + 1) % count; at != first && !(items[at].style & WS_GROUP);
       at = (at + 1) % count) {
    members.push_back(at);
  }
  return members;
}

std::size_t NextGroupItem(std::span<const Item> items, std::size_t from, bool previous) {
  const std::vector<std::size_t> group = GroupOf(items, from);
  const auto at = std::find(group.begin(), group.end(), from);
  // An index past the end gives an empty group and so returns from unchanged.
  if (at == group.end()) return from;
  const std::size_t size = group.size();
  const std::size_t position = static_cast<std::size_t>(at - group.begin());
  for (std::size_t step = 1; step < size; ++step) {
    // Steps of 1 to size-1 visit every other member once, wrapping within the group. from itself
    // is never tested, so it need not be reachable.
    const std::size_t next = previous ? (position + size - step) % size : (position + step) % size;
    if (Reachable(items[group[next]])) return group[next];
  }
  return from;
}

std::optional<std::size_t> NextTabItem(std::span<const Item> items, std::optional<std::size_t> from,
                                       bool previous) {
  const std::size_t count = items.size();
  if (count == 0) return std::nullopt;
  // Without a start, the walk begins just outside the list.
  std::size_t at = from.value_or(previous ? 0 : count - 1);
  // A from past the end is treated like no from.
  if (from && *from >= count) at = previous ? 0 : count - 1;
  for (std::size_t step = 0; step < count; ++step) {
    // The first step moves off the start, so from itself is examined last: from 2 of 3 going
    // forward checks 0, 1, then 2.
    at = previous ? (at + count - 1) % count : (at + 1) % count;
    if ((items[at].style & WS_TABSTOP) && Reachable(items[at])) return at;
  }
  return std::nullopt;
}

std::optional<ArrowMove> ArrowTarget(std::span<const Item> items, std::size_t from, bool previous) {
  // Edits and combo boxes keep the key, and so does an index outside the list.
  if (from >= items.size() || WantsArrows(items[from].kind)) return std::nullopt;
  const std::size_t target = NextGroupItem(items, from, previous);
  // With no other reachable group member, the target is from itself.
  return ArrowMove{target, items[target].kind == ControlKind::RadioButton};
}

void DropDownList::Reset() {
  m_selected = -1;
  m_caret = 0;
}

void DropDownList::Inserted(int index, int count) {
  // The first entry takes the caret. A later one inserted at or before the selection shifts it one
  // down so it stays on its entry, e.g. selected 2, insert at 1 gives 3; with -1 selected, no
  // index qualifies.
  if (count == 1) {
    m_caret = 0;
  } else if (index <= m_selected) {
    ++m_selected;
  }
}

void DropDownList::Select(int index, int count) {
  if (index < 0 || index >= count) {
    m_selected = -1;
    return;
  }
  // Only a valid index moves the caret.
  m_selected = m_caret = index;
}

void DropDownList::Picked(int index, int count) {
  Select(index, count);
  m_keepOnNextEdit = true;
}

void DropDownList::Edited(int match, bool open, int count) {
  // exchange reads and clears the flag in one step, so only the first edit after a pick or arrow
  // key is skipped.
  if (std::exchange(m_keepOnNextEdit, false)) return;
  LookUp(match, open, count);
}

void DropDownList::Opened(int match, int count) {
  LookUp(match, true, count);
  // A match clears a pending skip, so the next edit is looked up again.
  if (match >= 0) m_keepOnNextEdit = false;
}

void DropDownList::LookUp(int match, bool open, int count) {
  // Only an open list selects the match, and a match of -1 selects nothing. The caret is clamped,
  // so no match puts it on entry 0.
  m_selected = open && match < count ? match : -1;
  if (count > 0) m_caret = std::clamp(match, 0, count - 1);
}

std::optional<int> DropDownList::Arrow(bool up, int count) {
  if (count <= 0) return std::nullopt;
  // With the caret off the selection (after typing) the caret's entry is
  // taken as it is.
  const int target = m_selected != m_caret ? m_caret : m_caret + (up ? -1 : 1);
  // Clamping stops at the ends without wrapping: Up on entry 0 stays on 0.
  m_selected = m_caret = std::clamp(target, 0, count - 1);
  m_keepOnNextEdit = true;
  return m_selected;
}

int FindPrefix(std::span<const std::string> list, std::string_view text) {
  if (text.empty()) return -1;
  const std::string key = Folded(text);
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The first match in list order wins; every entry is folded again on each call.
    if (Folded(list[i]).starts_with(key)) return static_cast<int>(i);
  }
  return -1;
}

std::size_t SortedInsertIndex(std::span<const std::string> list, std::string_view text) {
  const std::string key = Folded(text);
  std::size_t index = 0;
  while (index < list.size() && Folded(list[index]) <= key) ++index;
  return index;
}

int DluToPixelsX(int x, int baseX) {
  const std::int64_t scaled = static_cast<std::int64_t>(x) * baseX;
  // Half the divisor is added before dividing, mirrored for negatives. E.g. x=3, baseX=6 gives
  // 18+2=20, /4=5 (4.5 rounded up), and x=-3 gives -5.
  return static_cast<int>(scaled >= 0 ? (scaled + 2) / 4 : -((-scaled + 2) / 4));
}

int DluToPixelsY(int y, int baseY) {
  const std::int64_t scaled = static_cast<std::int64_t>(y) * baseY;
  // E.g. y=5, baseY=13 gives 65+4=69, /8=8 (8.125 rounded down).
  return static_cast<int>(scaled >= 0 ? (scaled + 4) / 8 : -((-scaled + 4) / 8));
}

int BaseUnitX(int alphabetWidth) {
  // The width of 52 letters divided by 26 gives twice the average, which is then halved rounding
  // up: width 390 gives 15, then (15+1)/2=8.
  return (alphabetWidth / 26 + 1) / 2;
}

}  // namespace platform::dialog
