// CFile's pieces over POSIX: a load opens only a regular file on the
// volume the path names, a save is a SafeReplace.
#include "platform/FileParts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/File.h"
#include "platform/drives/DriveLetters.h"
#include "platform/drives/MountTable.h"
#include "platform/drives/PathMapping.h"
#include "platform/linux/SafeReplace.h"
#include "platform/linux/SysCalls.h"
#include "platform/linux/SystemVolumes.h"
#include "platform/linux/VolumeFolder.h"

int CFileException::CauseOfError(int osError) {
  switch (osError) {
    case 0:
      return none;
    case ENOENT:
      return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
      return badPath;
    case EMFILE:
    case ENFILE:
      return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
      return accessDenied;
    case EBADF:
      return invalidFile;
    case EIO:
    case ENXIO:
    case ENODEV:
      return hardIO;
    case EBUSY:
    case ETXTBSY:
      return sharingViolation;
    case EROFS:
      return readOnlyMedium;
    case ENOSPC:
    case EFBIG:
      return diskFull;
    case EDQUOT:
      return quotaExceeded;
    default:
      return genericException;
  }
}

namespace platform::sys {

const FileRefusals kFileRefusals{EBUSY, EINVAL, EBADF, EBADF};

namespace {

class PosixReader final : public FileReader {
 public:
  explicit PosixReader(UniqueFd fd) : m_fd(std::move(fd)) {}
  ~PosixReader() override {
    if (m_fd.Get() >= 0) Calls().close(m_fd.Release());
  }
  PosixReader(const PosixReader&) = delete;
  PosixReader& operator=(const PosixReader&) = delete;

  OsError Read(void* buffer, std::size_t count, std::size_t* moved) override {
    ssize_t n;
    do {
      n = Calls().read(m_fd.Get(), buffer, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return errno;
    *moved = static_cast<std::size_t>(n);
    return 0;
  }

  OsError Close() override { return Calls().close(m_fd.Release()) != 0 ? errno : 0; }

 private:
  UniqueFd m_fd;
};

// Whether fd, opened by name after a look at that name, is still the
// regular file the look saw: the name may have been swapped meanwhile.
bool IsFileLookedAt(int fd, const struct stat& entry) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_ino == entry.st_ino;
}

// A local path travels in the layer's paths behind the prefix \\?\ with
// every '%' and backslash written "%25" and "%5C". A path the window makes
// (a drive part, a backslash and the slot's name) always has a backslash
// after that prefix, so a drive box never names a folder this way.
constexpr std::string_view kLocalPrefix = "\\\\?\\";

bool IsLocalForm(std::string_view path) {
  return path.substr(0, kLocalPrefix.size()) == kLocalPrefix;
}

// The local path of the local form; false for a malformed one.
bool LocalPathOf(std::string_view path, std::string* local) {
  path.remove_prefix(kLocalPrefix.size());
  if (path.empty() || path.front() != '/') return false;
  local->clear();
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '\\') return false;
    if (path[i] != '%') {
      local->push_back(path[i]);
      continue;
    }
    const std::string_view code = path.substr(i + 1, 2);
    if (code == "25") {
      local->push_back('%');
    } else if (code == "5C") {
      local->push_back('\\');
    } else {
      return false;
    }
    i += 2;
  }
  return true;
}

// The volume and path a layer path names: a drive's by the drive letters,
// a local one on the mount that holds its folder.
OsError Map(const char* path, drives::MappedPath* mapped, LinkRefusal* refused) {
  *refused = LinkRefusal::none;
  if (!IsLocalForm(path)) {
    *mapped = drives::MapWindowsPath(path, CurrentVolumeSource());
    return mapped->error;
  }
  std::string local;
  if (!LocalPathOf(path, &local)) return EINVAL;
  if (const OsError failure = FollowLocalPath(local, &mapped->path, &mapped->root, refused)) {
    return failure;
  }
  // A mount the layer knows of beneath the one found is the volume: the
  // same mounts whether a drive's path or the folder's own names a file.
  const std::string folder = mapped->path.substr(0, mapped->path.find_last_of('/'));
  const std::vector<drives::MountEntry> mounts =
      drives::VisibleMounts(drives::ParseMountInfo(drives::MountInfoOf(CurrentVolumeSource())));
  for (const drives::MountEntry& mount : mounts) {
    if (mount.mountPoint.size() > mapped->root.size() &&
        drives::IsPathWithin(folder, mount.mountPoint) &&
        drives::IsPathWithin(mount.mountPoint, mapped->root)) {
      mapped->root = mount.mountPoint;
    }
  }
  return 0;
}

// The file path names, its folder held open: what a load or a removal
// works on.
OsError Find(const char* path, Links links, VolumeFile* found) {
  drives::MappedPath mapped;
  if (const OsError failure = Map(path, &mapped, &found->refused)) return failure;
  return OpenOnVolume(mapped.root, mapped.path, found, links);
}

}  // namespace

OsError OpenForLoad(const char* path, std::unique_ptr<FileReader>* file) {
  // Only a regular file on the volume opens. The open does not wait, so a
  // FIFO in the way cannot hang the window, and the look before it keeps a
  // device node from being opened at all.
  VolumeFile found;
  OsError failure = Find(path, Links::follow, &found);
  if (failure == 0 && !found.exists) failure = ENOENT;
  if (failure == 0 && !S_ISREG(found.entry.st_mode)) {
    failure = S_ISDIR(found.entry.st_mode) ? EISDIR : EACCES;
  }
  if (failure != 0) return failure;
  UniqueFd fd(Calls().open(found.folder.Get(), found.name.c_str(),
                           O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
  if (fd.Get() < 0) return errno;
  if (!IsFileLookedAt(fd.Get(), found.entry)) return EACCES;
  *file = std::make_unique<PosixReader>(std::move(fd));
  return 0;
}

OsError OpenForSave(const char* path, std::unique_ptr<FileSaver>* file) {
  drives::MappedPath mapped;
  LinkRefusal refused;
  if (const OsError failure = Map(path, &mapped, &refused)) return failure;
  auto save = std::make_unique<SafeReplace>();
  if (const OsError failure = save->Begin(mapped.root, mapped.path)) return failure;
  *file = std::move(save);
  return 0;
}

OsError RemoveFile(const char* path) {
  VolumeFile found;
  if (const OsError failure = Find(path, Links::asNames, &found)) return failure;
  if (!found.exists) return ENOENT;
  if (S_ISDIR(found.entry.st_mode)) return EISDIR;
  // A link, a FIFO or a device node is not a slot file, whatever its name.
  if (!S_ISREG(found.entry.st_mode)) return EPERM;
  const int folder = found.folder.Get();
  // The file is held open across the removal: FAT and exFAT free an open
  // file's clusters only when it is closed, so the medium first loses the
  // name (a pull then leaves at most a lost cluster) and only then the
  // clusters, never clusters still named by an entry. A path handle holds
  // it without reading it (the person may not be allowed to).
  UniqueFd held(Calls().open(folder, found.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (held.Get() < 0) return errno;
  if (!IsFileLookedAt(held.Get(), found.entry)) return EACCES;
  if (::unlinkat(folder, found.name.c_str(), 0) != 0) return errno;
  if (Calls().fsync(folder) != 0) return errno;
  if (Calls().close(held.Release()) != 0) return errno;
  return Calls().fsync(folder) != 0 ? errno : 0;
}

std::string LocalFilePath(const std::string& localPath) {
  std::string path(kLocalPrefix);
  for (const char c : localPath) {
    if (c == '%') {
      path += "%25";
    } else if (c == '\\') {
      path += "%5C";
    } else {
      path.push_back(c);
    }
  }
  return path;
}

RefusedLink LinkRefusedAt(const char* path) {
  VolumeFile found;
  if (Find(path, Links::follow, &found) == 0) return RefusedLink::none;
  switch (found.refused) {
    case LinkRefusal::offVolume:
      return RefusedLink::offVolume;
    case LinkRefusal::sharedFolder:
      return RefusedLink::sharedFolder;
    case LinkRefusal::notOwners:
      return RefusedLink::notOwners;
    case LinkRefusal::none:
      break;
  }
  return RefusedLink::none;
}

}  // namespace platform::sys
