#include "platform/drives/VolumeLabel.h"

#include "platform/CodePage.h"

namespace platform::drives {

std::string DriveBoxLabel(std::string_view stored) {
  const std::string text(stored);
  std::string label = IsValidUtf8(text) ? ToCodePage(text) : text;
  if (label.size() > 255) label.resize(255);
  return label;
}

}  // namespace platform::drives
