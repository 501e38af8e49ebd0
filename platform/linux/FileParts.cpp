// CFile's pieces over POSIX: a load opens only a regular file on the
// volume the path names, a save is a SafeReplace.
#include "platform/FileParts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "platform/File.h"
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

// The drive and folders of a Windows path on the mounted volumes.
OsError Map(const char* path, drives::MappedPath* mapped) {
  *mapped = drives::MapWindowsPath(path, CurrentVolumeSource());
  return mapped->error;
}

}  // namespace

OsError OpenForLoad(const char* path, std::unique_ptr<FileReader>* file) {
  drives::MappedPath mapped;
  if (const OsError failure = Map(path, &mapped)) return failure;
  // Only a regular file on the volume opens. The open does not wait, so a
  // FIFO in the way cannot hang the window, and the look before it keeps a
  // device node from being opened at all.
  VolumeFile found;
  OsError failure = OpenOnVolume(mapped.root, mapped.path, &found);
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
  if (const OsError failure = Map(path, &mapped)) return failure;
  auto save = std::make_unique<SafeReplace>();
  if (const OsError failure = save->Begin(mapped.root, mapped.path)) return failure;
  *file = std::move(save);
  return 0;
}

OsError RemoveFile(const char* path) {
  drives::MappedPath mapped;
  if (const OsError failure = Map(path, &mapped)) return failure;
  VolumeFile found;
  if (const OsError failure = OpenOnVolume(mapped.root, mapped.path, &found, Links::asNames)) {
    return failure;
  }
  if (!found.exists) return ENOENT;
  if (S_ISDIR(found.entry.st_mode)) return EISDIR;
  const int folder = found.folder.Get();
  // The file is held open across the removal: FAT and exFAT free an open
  // file's clusters only when it is closed, so the medium first loses the
  // name (a pull then leaves at most a lost cluster) and only then the
  // clusters, never clusters still named by an entry. A path handle holds
  // it without reading it (the person may not be allowed to).
  UniqueFd held;
  if (S_ISREG(found.entry.st_mode)) {
    held = UniqueFd(Calls().open(folder, found.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (held.Get() < 0) return errno;
    if (!IsFileLookedAt(held.Get(), found.entry)) return EACCES;
  }
  if (::unlinkat(folder, found.name.c_str(), 0) != 0) return errno;
  if (Calls().fsync(folder) != 0) return errno;
  if (held.Get() < 0) return 0;
  if (Calls().close(held.Release()) != 0) return errno;
  return Calls().fsync(folder) != 0 ? errno : 0;
}

}  // namespace platform::sys
