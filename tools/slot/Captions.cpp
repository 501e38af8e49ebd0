/*
 * Reads the window's captions and the playback-name rules from its dialog templates, giving empty
 * results when a template or control is absent. AllowedNameCharacters builds on NameRuleLines,
 * which builds on Split.
 */
#include "tools/slot/Captions.h"

#include "platform/Resources.h"
#include "res/resource.h"

namespace slot {
namespace {

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Running i up to size closes the last part, so every separator yields one: "a  b" split on ' '
  // gives "a", "", "b", and "" gives one empty part.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == separator) {
      parts.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

std::string MainCaption(int controlId) {
  const DialogTemplate* main = FindDialogTemplate(IDD_MAIN);
  if (!main) return {};
  for (const ControlTemplate& control : main->controls) {
    // The first control with that id and a text wins.
    if (control.id == controlId && control.text) return control.text;
  }
  return {};
}

std::string WithoutFieldColon(std::string caption) {
  if (caption.ends_with(" :")) caption.resize(caption.size() - 2);
  return caption;
}

std::vector<std::string> NameRuleLines() {
  const DialogTemplate* rules = FindDialogTemplate(IDD_TIMEFORMAT);
  if (!rules) return {};
  // The dialog's one text of several lines is the rules text.
  for (const ControlTemplate& control : rules->controls) {
    if (control.kind == ControlKind::StaticText && control.text) return Split(control.text, '\n');
  }
  return {};
}

std::vector<std::string> AllowedNameCharacters() {
  // The lines after the heading that ends in ':' list the characters, one
  // space between each two.
  std::vector<std::string> characters;
  bool listing = false;
  for (const std::string& line : NameRuleLines()) {
    if (!listing) {
      // The heading line and everything before it are skipped; with no such line the result is
      // empty.
      listing = line.ends_with(':');
      continue;
    }
    for (std::string& character : Split(line, ' ')) {
      if (!character.empty()) characters.push_back(std::move(character));
    }
  }
  return characters;
}

}  // namespace slot
