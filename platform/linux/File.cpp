// Files over POSIX. A file opened for saving is a SafeReplace: the old
// file survives any failure whole.
#include "platform/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "platform/drives/PathMapping.h"
#include "platform/linux/SafeReplace.h"
#include "platform/linux/SysCalls.h"
#include "platform/linux/SystemVolumes.h"
#include "platform/linux/VolumeFolder.h"

using platform::sys::Calls;

namespace {

// Sets the fields of an error record that Open may have been given.
void Report(CFileException* error, int osError, const char* fileName) {
  if (error == nullptr) return;
  error->m_cause = CFileException::CauseOfError(osError);
  error->m_lOsError = osError;
  error->m_strFileName = fileName ? fileName : "";
}

CFileException Raised(const platform::sys::SafeReplace::Outcome& outcome, const std::string& name) {
  CFileException raised(
      outcome.differs ? CFileException::notVerified : CFileException::CauseOfError(outcome.error),
      outcome.differs ? -1 : outcome.error, name.c_str());
  raised.m_replaced = outcome.replaced;
  return raised;
}

}  // namespace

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

struct CFile::State {
  std::string name;  // the path as the caller gave it
  int fd = -1;       // a file open for reading
  std::unique_ptr<platform::sys::SafeReplace> save;

  void Discard() noexcept {
    if (fd >= 0) Calls().close(fd);
    fd = -1;
    if (save) save->Abandon();
  }
};

CFile::CFile() = default;

CFile::~CFile() {
  if (m_state) m_state->Discard();
}

BOOL CFile::Open(const char* path, UINT flags, CFileException* error) {
  if (m_state) {
    Report(error, EBUSY, path);  // this object already holds a file
    return FALSE;
  }
  if (path == nullptr || (flags != kSaveFlags && flags != kLoadFlags)) {
    Report(error, EINVAL, path);
    return FALSE;
  }
  const platform::drives::MappedPath mapped =
      platform::drives::MapWindowsPath(path, platform::sys::CurrentVolumeSource());
  if (mapped.error != 0) {
    Report(error, mapped.error, path);
    return FALSE;
  }

  auto state = std::make_unique<State>();
  state->name = path;

  if (flags == kLoadFlags) {
    // Only a regular file on the volume opens. The open does not wait, so
    // a FIFO in the way cannot hang the window, and the look before it
    // keeps a device node from being opened at all.
    platform::sys::VolumeFile file;
    int failure = platform::sys::OpenOnVolume(mapped.root, mapped.path, &file);
    if (failure == 0 && !file.exists) failure = ENOENT;
    if (failure == 0 && !S_ISREG(file.entry.st_mode)) {
      failure = S_ISDIR(file.entry.st_mode) ? EISDIR : EACCES;
    }
    if (failure != 0) {
      Report(error, failure, path);
      return FALSE;
    }
    state->fd = Calls().open(file.folder.Get(), file.name.c_str(),
                             O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (state->fd < 0) {
      Report(error, errno, path);
      return FALSE;
    }
    // The name may have been swapped between the look and the open.
    struct stat st;
    if (::fstat(state->fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino != file.entry.st_ino) {
      state->Discard();
      Report(error, EACCES, path);
      return FALSE;
    }
    m_state = std::move(state);
    return TRUE;
  }

  state->save = std::make_unique<platform::sys::SafeReplace>();
  if (const int failure = state->save->Begin(mapped.root, mapped.path)) {
    Report(error, failure, path);
    return FALSE;
  }
  m_state = std::move(state);
  return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
  if (!m_state) throw CFileException(CFileException::invalidFile, EBADF);
  char* out = static_cast<char*>(buffer);
  UINT done = 0;
  while (done < count) {
    const ssize_t n = Calls().read(m_state->fd, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int failure = errno;
      throw CFileException(CFileException::CauseOfError(failure), failure, m_state->name.c_str());
    }
    if (n == 0) break;  // end of the file
    done += static_cast<UINT>(n);
  }
  return done;
}

void CFile::Write(const void* buffer, UINT count) {
  if (!m_state) throw CFileException(CFileException::invalidFile, EBADF);
  if (!m_state->save) {
    throw CFileException(CFileException::accessDenied, EBADF, m_state->name.c_str());
  }
  if (const int failure = m_state->save->Write(buffer, count)) {
    // A failed write ends the save; the old file stays as it was.
    const std::unique_ptr<State> state = std::move(m_state);
    CFileException raised(CFileException::CauseOfError(failure), failure, state->name.c_str());
    raised.m_noOldFile = !state->save->Replaces();
    throw raised;
  }
}

void CFile::Close() {
  if (!m_state) return;
  const std::unique_ptr<State> state = std::move(m_state);
  if (!state->save) {
    if (Calls().close(std::exchange(state->fd, -1)) != 0) {
      const int failure = errno;
      throw CFileException(CFileException::CauseOfError(failure), failure, state->name.c_str());
    }
    return;
  }
  const platform::sys::SafeReplace::Outcome outcome = state->save->Commit();
  if (outcome.error != 0) {
    CFileException raised = Raised(outcome, state->name);
    raised.m_noOldFile = !state->save->Replaces();
    throw raised;
  }
}
