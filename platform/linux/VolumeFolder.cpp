#include "platform/linux/VolumeFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/drives/MountTable.h"

namespace platform::sys {

void UniqueFd::Reset() noexcept {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

namespace {

std::string RealPath(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

// The part of path below root, without a leading '/'.
bool RelativeTo(const std::string& path, const std::string& root, std::string* rest) {
  if (!platform::drives::IsPathWithin(path, root)) return false;
  std::size_t start = root == "/" ? 0 : root.size();
  while (start < path.size() && path[start] == '/') ++start;
  *rest = path.substr(start);
  return true;
}

// Opens the folders of rest one by one from the root, none of them
// followed if it is a link, and leaves the last name in *name.
int Walk(int root, const std::string& rest, UniqueFd* folder, std::string* name) {
  UniqueFd current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  if (current.Get() < 0) return errno;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t slash = rest.find('/', pos);
    if (slash == std::string::npos) break;
    const std::string part = rest.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return EINVAL;  // mapped paths never climb
    UniqueFd next(
        ::openat(current.Get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.Get() < 0) return errno == ENOTDIR || errno == ELOOP ? ENOTDIR : errno;
    current = std::move(next);
  }
  *name = rest.substr(pos);
  if (name->empty() || *name == "." || *name == "..") return EISDIR;
  *folder = std::move(current);
  return 0;
}

int Look(VolumeFile* file) {
  if (::fstatat(file->folder.Get(), file->name.c_str(), &file->entry, AT_SYMLINK_NOFOLLOW) == 0) {
    file->exists = true;
    return 0;
  }
  file->exists = false;
  return errno == ENOENT ? 0 : errno;
}

bool OnDevice(int fd, dev_t device) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && st.st_dev == device;
}

}  // namespace

int OpenOnVolume(const std::string& root, const std::string& path, VolumeFile* file, Links links) {
  std::string rest;
  if (root.empty() || !RelativeTo(path, root, &rest)) return EXDEV;
  const UniqueFd rootFolder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (rootFolder.Get() < 0) return errno;
  struct stat rootInfo;
  if (::fstat(rootFolder.Get(), &rootInfo) != 0) return errno;

  if (const int error = Walk(rootFolder.Get(), rest, &file->folder, &file->name)) return error;
  if (!OnDevice(file->folder.Get(), rootInfo.st_dev)) return EXDEV;
  if (const int error = Look(file)) return error;
  if (!file->exists || !S_ISLNK(file->entry.st_mode) || links == Links::asNames) return 0;

  // A link is followed to the file it names only while that stays on the
  // volume: a stick must not make a save overwrite a file of this machine.
  const std::string target = RealPath(path);
  if (target.empty()) return errno != 0 ? errno : ENOENT;
  const std::string realRoot = RealPath(root);
  if (realRoot.empty() || !RelativeTo(target, realRoot, &rest)) return EXDEV;
  const UniqueFd realRootFolder(::open(realRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (realRootFolder.Get() < 0) return errno;
  if (!OnDevice(realRootFolder.Get(), rootInfo.st_dev)) return EXDEV;
  if (const int error = Walk(realRootFolder.Get(), rest, &file->folder, &file->name)) {
    return error;
  }
  if (!OnDevice(file->folder.Get(), rootInfo.st_dev)) return EXDEV;
  if (const int error = Look(file)) return error;
  // Swapped for another link since it was resolved.
  if (file->exists && S_ISLNK(file->entry.st_mode)) return ELOOP;
  return 0;
}

}  // namespace platform::sys
