#include "platform/drives/VolumeLabel.h"

#include "platform/CodePage.h"

namespace platform::drives {

std::string DriveBoxLabel(std::string_view stored) {
  const std::string text(stored);
  std::string label = IsValidUtf8(text) ? ToCodePage(text) : text;
  if (label.size() > 255) label.resize(255);
  // A label is one line of the list: a line break in it would show as an
  // entry of its own, naming another drive.
  for (char& c : label) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return label;
}

}  // namespace platform::drives
