// A volume's label as the drive box shows it.
#pragma once

#include <string>
#include <string_view>

namespace platform::drives {

// The label in the program's 8-bit code page, at most 255 bytes (what a
// 256-byte buffer holds). A label that is not UTF-8 was written by a
// system that stores code page bytes; those are taken as they are.
// Control characters show as "?", as characters the code page lacks do.
std::string DriveBoxLabel(std::string_view stored);

}  // namespace platform::drives
