// CFile's pieces over Win32: a load shares only reading and opens only a
// file on a disk of the volume the path names, a save is a SafeReplace.
#include "platform/FileParts.h"

#include <memory>
#include <string>
#include <utility>

#include "platform/File.h"
#include "platform/win32/DriveOverride.h"
#include "platform/win32/SafeReplace.h"
#include "platform/win32/SysCalls.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/Win32.h"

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

namespace platform::sys {

const FileRefusals kFileRefusals{ERROR_BUSY, ERROR_INVALID_PARAMETER, ERROR_INVALID_HANDLE,
                                 ERROR_ACCESS_DENIED};

namespace {

constexpr WinDword kFullPathLimit = MAX_PATH;  // 260 characters or more fail

// The absolute path of a Windows path, as CFile makes it before opening;
// 0 or the error that stops it.
unsigned long FullPath(const std::wstring& path, std::wstring* full) {
  wchar_t buffer[kFullPathLimit];
  const WinDword length = GetFullPathNameW(path.c_str(), kFullPathLimit, buffer, nullptr);
  if (length == 0) return GetLastError();
  if (length >= kFullPathLimit) return ERROR_FILENAME_EXCED_RANGE;
  full->assign(buffer, length);
  return 0;
}

// The full path a Windows path names, mapped first where drives are
// overridden.
OsError Target(const char* path, std::wstring* target) {
  std::string mapped = path;
  if (const auto* drives = g_driveOverride) {
    unsigned long failure = 0;
    if (!drives->MapPath(path, &mapped, &failure)) return failure;
  }
  return FullPath(win32::Widen(mapped), target);
}

class Win32Reader final : public FileReader {
 public:
  explicit Win32Reader(HANDLE handle) : m_handle(handle) {}
  ~Win32Reader() override {
    if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
  }
  Win32Reader(const Win32Reader&) = delete;
  Win32Reader& operator=(const Win32Reader&) = delete;

  OsError Read(void* buffer, std::size_t count, std::size_t* moved) override {
    WinDword got = 0;
    if (!Calls().read(m_handle, buffer, static_cast<WinDword>(count), &got)) return GetLastError();
    *moved = got;
    return 0;
  }

  OsError Close() override {
    return Calls().close(std::exchange(m_handle, INVALID_HANDLE_VALUE)) ? 0 : GetLastError();
  }

 private:
  HANDLE m_handle;
};

}  // namespace

OsError OpenForLoad(const char* path, std::unique_ptr<FileReader>* file) {
  std::wstring target;
  if (const OsError failure = Target(path, &target)) return failure;
  const HANDLE handle = Calls().openRead(target.c_str());
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  auto reader = std::make_unique<Win32Reader>(handle);
  // Only a file on a disk: a device name in the path never opens. And only
  // one on the volume the path names: nothing is read through a link that
  // leads off it.
  if (GetFileType(handle) != FILE_TYPE_DISK) return ERROR_ACCESS_DENIED;
  if (const OsError refused = CheckOnVolume(handle, target)) return refused;
  *file = std::move(reader);
  return 0;
}

OsError OpenForSave(const char* path, std::unique_ptr<FileSaver>* file) {
  std::wstring target;
  if (const OsError failure = Target(path, &target)) return failure;
  auto save = std::make_unique<SafeReplace>();
  if (const OsError failure = save->Begin(target)) return failure;
  *file = std::move(save);
  return 0;
}

OsError RemoveFile(const char* path) {
  std::wstring target;
  if (const OsError failure = Target(path, &target)) return failure;
  // The name must live in a folder on the volume the path names: a folder
  // on the way that links elsewhere does not lead a removal off it.
  HANDLE folder = INVALID_HANDLE_VALUE;
  if (const OsError failure = HoldFolderOnVolume(target, &folder)) return failure;
  // The name itself is opened, a link too, never what it leads to; a
  // folder does not open (access denied), nor does a file another program
  // holds without sharing its removal.
  const HANDLE file = CreateFileW(target.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  OsError failure = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  if (failure == 0 && GetFileType(file) != FILE_TYPE_DISK) failure = ERROR_ACCESS_DENIED;
  // Where the system opens what a link leads to after all (Wine does so
  // with a host's links), that must lie on the volume too.
  if (failure == 0) failure = CheckOnVolume(file, target);
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (failure == 0 &&
      !SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition)) {
    failure = GetLastError();
  }
  // The name goes when the handle closes. A stick's default policy, quick
  // removal, writes that through; a program has no flush of a volume
  // without administrator rights.
  if (file != INVALID_HANDLE_VALUE && !CloseHandle(file) && failure == 0) failure = GetLastError();
  CloseHandle(folder);
  return failure;
}

// Windows opens a path no drive letter reaches itself.
std::string LocalFilePath(const std::string& localPath) {
  return localPath;
}

// A link off the volume fails the open with its own error here.
RefusedLink LinkRefusedAt(const char*) {
  return RefusedLink::none;
}

}  // namespace platform::sys
