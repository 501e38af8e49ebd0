// Files over Win32. A file opened for saving is a SafeReplace, so the old
// file survives any failure whole; a load shares only reading.
#include "platform/File.h"

#include <memory>
#include <string>
#include <utility>

#include "platform/win32/DriveOverride.h"
#include "platform/win32/SafeReplace.h"
#include "platform/win32/SysCalls.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/Win32.h"

using platform::sys::Calls;

namespace {

// A full path must fit with its terminator, so at most 259 characters are accepted.
constexpr WinDword kFullPathLimit = MAX_PATH;  // 260 characters or more fail

// A null error pointer means the caller wants no details; a null name is stored as empty.
void Report(CFileException* error, unsigned long osError, const char* fileName) {
  if (error == nullptr) return;
  error->m_cause = CFileException::CauseOfError(static_cast<int>(osError));
  error->m_lOsError = static_cast<long>(osError);
  error->m_strFileName = fileName ? fileName : "";
}

[[noreturn]] void Raise(unsigned long osError, const std::string& name) {
  throw CFileException(CFileException::CauseOfError(static_cast<int>(osError)),
                       static_cast<long>(osError), name.c_str());
}

// A verify failure wins over any error code, giving cause notVerified and OS error -1; otherwise
// the cause comes from the outcome's error.
[[noreturn]] void RaiseFromSave(const platform::sys::SafeReplace::Outcome& outcome,
                                const platform::sys::SafeReplace& save, const std::string& name) {
  CFileException raised(outcome.notVerified
                            ? static_cast<int>(CFileException::notVerified)
                            : CFileException::CauseOfError(static_cast<int>(outcome.error)),
                        outcome.notVerified ? -1 : static_cast<long>(outcome.error), name.c_str());
  raised.m_replaced = outcome.replaced;
  // Tells the caller whether the save had an existing file to replace.
  raised.m_noOldFile = !save.Replaces();
  throw raised;
}

// The absolute path of a Windows path, as CFile makes it before opening;
// 0 or the error that stops it.
unsigned long FullPath(const std::wstring& path, std::wstring* full) {
  wchar_t buffer[kFullPathLimit];
  const WinDword length = GetFullPathNameW(path.c_str(), kFullPathLimit, buffer, nullptr);
  // GetFullPathNameW returns the size needed when the buffer is too small, so a 300-character
  // result shows up as a length of at least 260 and is refused as ERROR_FILENAME_EXCED_RANGE,
  // which CauseOfError reports as badPath.
  if (length == 0) return GetLastError();
  if (length >= kFullPathLimit) return ERROR_FILENAME_EXCED_RANGE;
  full->assign(buffer, length);
  return 0;
}

}  // namespace

// Zero maps to none; any code not listed falls to genericException.
int CFileException::CauseOfError(int osError) {
  switch (osError) {
    case 0:
      return none;
    case ERROR_FILE_NOT_FOUND:
      return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_PARAMETER:
      return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
      return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_NOT_SAME_DEVICE:  // a link leads off the volume
      return accessDenied;
    case ERROR_WRITE_PROTECT:
      return readOnlyMedium;
    case ERROR_INVALID_HANDLE:
      return invalidFile;
    case ERROR_CURRENT_DIRECTORY:
      return removeCurrentDir;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE:
      return badSeek;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_DEV_NOT_EXIST:
      return hardIO;
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      return sharingViolation;
    case ERROR_LOCK_VIOLATION:
      return lockViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
      return diskFull;
    case ERROR_DISK_QUOTA_EXCEEDED:
      return quotaExceeded;
    case ERROR_HANDLE_EOF:
      return endOfFile;
    default:
      return genericException;
  }
}

// Exactly one of handle (load) or save (save) is in use; m_state exists only between a successful
// Open and Close.
struct CFile::State {
  std::string name;                      // the path as the caller gave it
  HANDLE handle = INVALID_HANDLE_VALUE;  // a file open for reading
  std::unique_ptr<platform::sys::SafeReplace> save;

  // Leaves no handle open and an unfinished save abandoned, so an object destroyed without Close
  // keeps the old file.
  void Discard() noexcept {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
    if (save) save->Abandon();
  }
};

CFile::CFile() = default;

CFile::~CFile() {
  if (m_state) m_state->Discard();
}

BOOL CFile::Open(const char* path, UINT flags, CFileException* error) {
  if (m_state) {
    // ERROR_BUSY reports as sharingViolation; the held file stays untouched.
    Report(error, ERROR_BUSY, path);  // this object already holds a file
    return FALSE;
  }
  // Only the two exact flag sets are accepted; any other combination is a bad parameter.
  if (path == nullptr || (flags != kSaveFlags && flags != kLoadFlags)) {
    Report(error, ERROR_INVALID_PARAMETER, path);
    return FALSE;
  }
  std::string mapped = path;
  if (const auto* drives = platform::sys::g_driveOverride) {
    unsigned long failure = 0;
    // The override decides what path is opened, but reports and exceptions keep the caller's own
    // path.
    if (!drives->MapPath(path, &mapped, &failure)) {
      Report(error, failure, path);
      return FALSE;
    }
  }
  // The state is only moved into m_state once opening succeeds, so any failed Open leaves the
  // object empty and ready for another Open.
  auto state = std::make_unique<State>();
  state->name = path;
  std::wstring target;
  if (const unsigned long failure = FullPath(platform::win32::Widen(mapped), &target)) {
    Report(error, failure, path);
    return FALSE;
  }

  if (flags == kLoadFlags) {
    state->handle = Calls().openRead(target.c_str());
    if (state->handle == INVALID_HANDLE_VALUE) {
      Report(error, GetLastError(), path);
      return FALSE;
    }
    // Only a file on a disk: a device name in the path never opens. And
    // only one on the volume the path names: nothing is read through a
    // link that leads off it.
    const unsigned long refused = GetFileType(state->handle) != FILE_TYPE_DISK
                                      ? ERROR_ACCESS_DENIED
                                      : platform::sys::CheckOnVolume(state->handle, target);
    // The handle opened above must be closed here, as the state is dropped without reaching
    // m_state.
    if (refused != 0) {
      state->Discard();
      Report(error, refused, path);
      return FALSE;
    }
    m_state = std::move(state);
    return TRUE;
  }

  state->save = std::make_unique<platform::sys::SafeReplace>();
  // Begin returns 0 or the Windows error that stopped the save from starting.
  if (const unsigned long failure = state->save->Begin(target)) {
    Report(error, failure, path);
    return FALSE;
  }
  m_state = std::move(state);
  return TRUE;
}

// Loops because one call may move fewer bytes than asked; it returns less than count only when the
// file ends.
UINT CFile::Read(void* buffer, UINT count) {
  if (!m_state) throw CFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE);
  char* out = static_cast<char*>(buffer);
  UINT done = 0;
  while (done < count) {
    WinDword moved = 0;
    if (!Calls().read(m_state->handle, out + done, count - done, &moved))
      Raise(GetLastError(), m_state->name);
    if (moved == 0) break;  // the end of the file
    done += moved;
  }
  return done;
}

void CFile::Write(const void* buffer, UINT count) {
  if (!m_state) throw CFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE);
  // A file opened for loading takes no writes.
  if (!m_state->save)
    throw CFileException(CFileException::accessDenied, ERROR_ACCESS_DENIED, m_state->name.c_str());
  if (const unsigned long failure = m_state->save->Write(buffer, count)) {
    // A failed write ends the save; the old file stays as it was.
    const std::unique_ptr<State> state = std::move(m_state);
    // The write's failure is passed as the save's outcome, so the exception has the same form a
    // failed commit gives.
    RaiseFromSave({failure, false}, *state->save, state->name);
  }
}

void CFile::Close() {
  if (!m_state) return;
  // Taking the state first means the object is closed even when the close or commit below throws.
  const std::unique_ptr<State> state = std::move(m_state);
  if (!state->save) {
    // The handle is taken out of the state before it is passed to close.
    if (!Calls().close(std::exchange(state->handle, INVALID_HANDLE_VALUE)))
      Raise(GetLastError(), state->name);
    return;
  }
  const platform::sys::SafeReplace::Outcome outcome = state->save->Commit();
  // A commit that fails or cannot verify raises; on success the new file has replaced the old.
  if (outcome.error != 0 || outcome.notVerified) RaiseFromSave(outcome, *state->save, state->name);
}
