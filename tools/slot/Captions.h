// The window's own words, taken from its dialog templates in res/, so
// that the tool says "Aufnahme (Record)" exactly where the window does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace slot {

// The caption of a control of the main window; "" when it has none.
std::string MainCaption(int controlId);

// A caption that introduces a field ends in " :" ("Wiedergabe (Play) :");
// shown as a value it reads better without.
std::string WithoutFieldColon(std::string caption);

// The rules the "?" button shows for playback file names, line by line.
std::vector<std::string> NameRuleLines();

// The characters those rules allow in a name, each as UTF-8.
std::vector<std::string> AllowedNameCharacters();

}  // namespace slot
