#include "platform/drives/PathMapping.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/CodePage.h"
#include "platform/drives/DriveLetters.h"

namespace platform::drives {
namespace {

constexpr std::size_t kMaxPath = 260;  // a full path must be shorter

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsValidName(std::string_view name) {
  return std::none_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 ||
           std::string_view("<>:\"|?*").find(c) != std::string_view::npos;
  });
}

// Adds the names of path to names, resolving "." and ".." by name; ".."
// stops at the root. False when a name is not allowed.
bool AppendNames(std::string_view path, char separator, std::vector<std::string>* names) {
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = pos;
    while (end < path.size() && path[end] != separator &&
           !(separator == '\\' && IsSeparator(path[end]))) {
      ++end;
    }
    const std::string_view name = path.substr(pos, end - pos);
    if (name == "..") {
      if (!names->empty()) names->pop_back();
    } else if (!name.empty() && name != ".") {
      if (separator == '\\' && !IsValidName(name)) return false;
      names->emplace_back(name);
    }
    pos = end + 1;
  }
  return true;
}

}  // namespace

MappedPath MapWindowsPath(std::string_view windowsPath, const VolumeSource& volumes) {
  if (windowsPath.empty()) return {{}, {}, ENOENT};
  std::string base;  // the POSIX folder that stands for the drive's root
  std::vector<std::string> names;
  std::string_view rest = windowsPath;

  if (windowsPath.size() >= 2 && windowsPath[1] == ':' && IsAsciiLetter(windowsPath[0])) {
    // "E:\x" and "E:x" alike: no drive but the current one keeps a folder
    // of its own here, so both start at the root.
    const std::optional<Drive> drive = FindDrive(windowsPath[0], volumes);
    if (!drive) return {{}, {}, ENOENT};
    base = drive->mount.mountPoint;
    if (base.empty()) {
      // A stick nobody has mounted yet: mounted now, as a file manager would.
      int error = 0;
      base = MountDrive(*drive, volumes, &error);
      if (base.empty()) return {{}, {}, error != 0 ? error : EIO};
    }
    rest = windowsPath.substr(2);
  } else if (windowsPath.size() >= 2 && IsSeparator(windowsPath[0]) &&
             IsSeparator(windowsPath[1])) {
    return {{}, {}, EINVAL};  // \\server\share and \\?\ device paths
  } else {
    // Without a letter there is no drive to go by: this machine has no
    // current drive whose root a slot could be meant for, and the volume
    // of the working folder may be any disk, the system's own included.
    // A colon elsewhere is a malformed drive part.
    return {{}, {}, windowsPath.find(':') == std::string_view::npos ? ENOENT : EINVAL};
  }
  if (!AppendNames(rest, '\\', &names)) return {{}, {}, EINVAL};

  // The full Windows form, "X:\dir\name", measured in code page characters.
  std::size_t length = names.empty() ? 3 : 2;
  for (const std::string& name : names) length += 1 + ToCodePage(name).size();
  if (length >= kMaxPath) return {{}, {}, ENAMETOOLONG};

  std::string path = base;
  for (const std::string& name : names) {
    if (path.empty() || path.back() != '/') path.push_back('/');
    path += name;
  }
  return {path, base, 0};
}

}  // namespace platform::drives
