#include "platform/linux/VolumeFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

#include "platform/drives/MountTable.h"

namespace platform::sys {

void UniqueFd::Reset() noexcept {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

namespace {

constexpr int kMaxLinks = 40;  // as the kernel counts them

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

// The names of path, in order; empty ones and "." left out.
std::deque<std::string> Names(const std::string& path) {
  std::deque<std::string> names;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    std::string name = path.substr(pos, end - pos);
    if (!name.empty() && name != ".") names.push_back(std::move(name));
    pos = end + 1;
  }
  return names;
}

// The protection the kernel gives with fs.protected_symlinks=1, decided
// here for every link whatever the system's setting: a link in a sticky
// folder anyone may write to is followed only by its owner, or when the
// folder's owner made it.
bool MayFollow(const struct stat& folder, const struct stat& link) {
  if (link.st_uid == ::geteuid()) return true;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == folder.st_uid;
}

std::string ReadLink(int folder, const std::string& name, std::size_t size) {
  std::string target(size + 1, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(folder, name.c_str(), target.data(), target.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);  // the link grew since it was looked at
  }
}

// One path taken name by name from a folder held open, each folder opened
// without following it; what a link names is put in its place, as the
// kernel does, but only as MayFollow lets it.
struct Walker {
  std::vector<UniqueFd> folders;     // from the start down to the current folder
  std::vector<std::string> names;    // the names of folders[1...]
  std::string startPath;             // where folders[0] is, without links
  bool confined = false;             // neither ".." nor a link may leave the start or its device
  bool followFolders = false;        // the folders of the path as given may be links
  dev_t device = 0;                  // the start's device, for confined walks
  std::vector<uid_t> foreignOwners;  // the owners of links followed that are not this user's
  int links = 0;
  LinkRefusal refused = LinkRefusal::none;

  int Current() const { return folders.back().Get(); }

  int Refuse(LinkRefusal why, int error) {
    refused = why;
    return error;
  }

  // Whether what a walk through another user's link ends at is that user's.
  bool OwnedByLinkOwners(const struct stat& st) const {
    return std::all_of(foreignOwners.begin(), foreignOwners.end(),
                       [&](uid_t owner) { return owner == st.st_uid; });
  }

  int Enter(const std::string& name) {
    UniqueFd next(
        ::openat(Current(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.Get() < 0) return errno == ENOTDIR || errno == ELOOP ? ENOTDIR : errno;
    if (confined) {
      struct stat st;
      if (::fstat(next.Get(), &st) != 0) return errno;
      if (st.st_dev != device) {
        if (links > 0) refused = LinkRefusal::offVolume;
        return EXDEV;
      }
    }
    folders.push_back(std::move(next));
    names.push_back(name);
    return 0;
  }

  // Puts what the link name (looked at as link) names before the names
  // still to go.
  int Follow(const std::string& name, const struct stat& link, std::deque<std::string>* todo) {
    if (++links > kMaxLinks) return ELOOP;
    struct stat folder;
    if (::fstat(Current(), &folder) != 0) return errno;
    if (!MayFollow(folder, link)) return Refuse(LinkRefusal::sharedFolder, EACCES);
    if (link.st_uid != ::geteuid()) foreignOwners.push_back(link.st_uid);
    const std::string target = ReadLink(Current(), name, static_cast<std::size_t>(link.st_size));
    if (target.empty()) return ENOENT;
    std::string rest = target;
    if (target.front() == '/') {
      if (confined && !RelativeTo(target, startPath, &rest)) {
        return Refuse(LinkRefusal::offVolume, EXDEV);
      }
      folders.resize(1);
      names.clear();
    }
    std::deque<std::string> more = Names(rest);
    todo->insert(todo->begin(), more.begin(), more.end());
    return 0;
  }

  // Walks the names of todo. With a file, the last one is left in file
  // (folder, name, entry), followed where followLast says so; without,
  // every name is a folder and the walk ends in the last.
  int Walk(std::deque<std::string> todo, bool toFile, bool followLast, VolumeFile* file) {
    while (!todo.empty()) {
      const std::string name = std::move(todo.front());
      todo.pop_front();
      if (name == "..") {
        if (folders.size() > 1) {
          folders.pop_back();
          names.pop_back();
        } else if (confined) {
          return Refuse(LinkRefusal::offVolume, EXDEV);
        }
        continue;
      }
      const bool last = toFile && todo.empty();
      struct stat st;
      if (::fstatat(Current(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // A link leads only to a file that is there: it is not a way to
        // make one somewhere else.
        if (errno == ENOENT && last && links == 0) return Found(name, nullptr, file);
        return errno;
      }
      if (S_ISLNK(st.st_mode)) {
        const bool follow = last ? followLast : followFolders || links > 0;
        if (follow) {
          if (const int error = Follow(name, st, &todo)) return error;
          continue;
        }
        if (!last) return ENOTDIR;
      }
      if (last) return Found(name, &st, file);
      if (!S_ISDIR(st.st_mode)) return ENOTDIR;
      if (const int error = Enter(name)) return error;
    }
    return toFile ? EISDIR : 0;  // a file's path that ends in a folder
  }

  int Found(const std::string& name, const struct stat* st, VolumeFile* file) {
    if (st != nullptr && !OwnedByLinkOwners(*st)) return Refuse(LinkRefusal::notOwners, EACCES);
    // A file mounted over a name is on another volume too.
    if (st != nullptr && confined && st->st_dev != device) {
      if (links > 0) refused = LinkRefusal::offVolume;
      return EXDEV;
    }
    file->folder = UniqueFd(::fcntl(Current(), F_DUPFD_CLOEXEC, 0));
    if (file->folder.Get() < 0) return errno;
    file->name = name;
    file->exists = st != nullptr;
    if (st != nullptr) file->entry = *st;
    return 0;
  }

  std::string CurrentPath() const {
    std::string path = startPath;
    for (const std::string& name : names) {
      if (path.back() != '/') path += '/';
      path += name;
    }
    return path;
  }
};

// Whether the folders a and b are on one mount: the mount's own id where
// the kernel gives it, else the device.
bool OnOneMount(const char* a, const char* b) {
  struct statx x, y;
  constexpr unsigned kWanted = STATX_MNT_ID | STATX_INO;
  if (::statx(AT_FDCWD, a, AT_SYMLINK_NOFOLLOW, kWanted, &x) != 0 ||
      ::statx(AT_FDCWD, b, AT_SYMLINK_NOFOLLOW, kWanted, &y) != 0) {
    return false;
  }
  if ((x.stx_mask & y.stx_mask & STATX_MNT_ID) != 0) return x.stx_mnt_id == y.stx_mnt_id;
  return x.stx_dev_major == y.stx_dev_major && x.stx_dev_minor == y.stx_dev_minor;
}

// The mount point of the mount that holds folder, a path without links:
// the highest folder above it still on that mount. Needs no mount table,
// so a folder in a chroot or a container is found as well.
std::string MountTop(const std::string& folder) {
  std::string top = folder;
  while (top != "/") {
    const std::size_t slash = top.find_last_of('/');
    const std::string above = slash == 0 ? "/" : top.substr(0, slash);
    if (!OnOneMount(top.c_str(), above.c_str())) break;
    top = above;
  }
  return top;
}

}  // namespace

int OpenOnVolume(const std::string& root, const std::string& path, VolumeFile* file, Links links) {
  file->refused = LinkRefusal::none;
  std::string rest;
  if (root.empty() || !RelativeTo(path, root, &rest)) return EXDEV;
  Walker walk;
  walk.folders.emplace_back(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (walk.Current() < 0) return errno;
  struct stat rootInfo;
  if (::fstat(walk.Current(), &rootInfo) != 0) return errno;
  walk.startPath = RealPath(root);
  if (walk.startPath.empty()) return errno != 0 ? errno : ENOENT;
  walk.confined = true;
  walk.device = rootInfo.st_dev;
  const int error = walk.Walk(Names(rest), true, links == Links::follow, file);
  file->refused = walk.refused;
  return error;
}

int FollowLocalPath(const std::string& path, std::string* resolved, std::string* mountTop,
                    LinkRefusal* refused) {
  *refused = LinkRefusal::none;
  if (path.empty() || path.front() != '/') return EINVAL;
  std::deque<std::string> folders = Names(path);
  if (folders.empty() || folders.back() == "..") return EISDIR;
  const std::string name = folders.back();
  folders.pop_back();
  Walker walk;
  walk.folders.emplace_back(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (walk.Current() < 0) return errno;
  walk.startPath.push_back('/');  // assigning a literal trips a false -Wrestrict of GCC 12
  walk.followFolders = true;
  int error = walk.Walk(std::move(folders), false, false, nullptr);
  struct stat folder;
  if (error == 0 && ::fstat(walk.Current(), &folder) != 0) error = errno;
  if (error == 0 && !walk.OwnedByLinkOwners(folder)) {
    error = walk.Refuse(LinkRefusal::notOwners, EACCES);
  }
  *refused = walk.refused;
  if (error != 0) return error;
  const std::string folderPath = walk.CurrentPath();
  *resolved = folderPath == "/" ? "/" + name : folderPath + "/" + name;
  *mountTop = MountTop(folderPath);
  return 0;
}

}  // namespace platform::sys
