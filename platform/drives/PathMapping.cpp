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

namespace platform::drives {
namespace {

char Folded(char c, bool ignoreCase) {
  return ignoreCase && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The names of a local path, empty ones skipped; false for "." or "..".
bool LocalNames(std::string_view path, bool windowsForm, std::vector<std::string_view>* names) {
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = pos;
    while (end < path.size() && path[end] != '/' && !(windowsForm && path[end] == '\\')) ++end;
    const std::string_view name = path.substr(pos, end - pos);
    if (name == "." || name == "..") return false;
    if (!name.empty()) names->push_back(name);
    pos = end + 1;
  }
  return true;
}

// How many names of path the mount point's names make up; -1 when the
// mount point does not hold path.
long NamesWithin(const std::vector<std::string_view>& path,
                 const std::vector<std::string_view>& mount, bool ignoreCase) {
  if (mount.size() > path.size()) return -1;
  for (std::size_t i = 0; i < mount.size(); ++i) {
    if (mount[i].size() != path[i].size()) return -1;
    for (std::size_t k = 0; k < mount[i].size(); ++k) {
      if (Folded(mount[i][k], ignoreCase) != Folded(path[i][k], ignoreCase)) return -1;
    }
  }
  return static_cast<long>(mount.size());
}

bool IsAbsolute(std::string_view path, bool windowsForm) {
  if (!windowsForm) return !path.empty() && path.front() == '/';
  return path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == ':' && IsSeparator(path[2]);
}

}  // namespace

MappedPath WindowsPathOf(std::string_view localPath, const std::vector<DriveRoot>& drives,
                         bool windowsForm) {
  if (!IsAbsolute(localPath, windowsForm)) return {.path = {}, .root = {}, .error = EINVAL};
  std::vector<std::string_view> names;
  if (!LocalNames(localPath, windowsForm, &names)) return {.path = {}, .root = {}, .error = EINVAL};

  const DriveRoot* best = nullptr;
  long bestDepth = -1;
  for (const DriveRoot& drive : drives) {
    if (!IsAsciiLetter(drive.letter) || !IsAbsolute(drive.mountPoint, windowsForm)) continue;
    std::vector<std::string_view> mountNames;
    if (!LocalNames(drive.mountPoint, windowsForm, &mountNames)) continue;
    const long depth = NamesWithin(names, mountNames, windowsForm);
    if (depth > bestDepth) {
      best = &drive;
      bestDepth = depth;
    }
  }
  if (!best) return {.path = {}, .root = {}, .error = ENOENT};

  std::string path{Folded(best->letter, true), ':'};
  for (std::size_t i = static_cast<std::size_t>(bestDepth); i < names.size(); ++i) {
    if (!IsValidName(names[i]) || names[i].find('\\') != std::string_view::npos) {
      return {.path = {}, .root = {}, .error = EINVAL};
    }
    path += '\\';
    path += names[i];
  }
  if (path.size() == 2) path += '\\';
  std::size_t length = 2;
  for (std::size_t i = static_cast<std::size_t>(bestDepth); i < names.size(); ++i) {
    length += 1 + ToCodePage(names[i]).size();
  }
  if (length >= kMaxPath) return {.path = {}, .root = {}, .error = ENAMETOOLONG};
  return {.path = path, .root = {}, .error = 0};
}

}  // namespace platform::drives
