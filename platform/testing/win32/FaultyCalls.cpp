// The Win32 call table of the fault seam: each call asks Faults.cpp first
// and fails with the Windows error that stands for the armed errno; the
// seams of Win32Seams.h change what the volume names and what a write
// keeps, and write down the calls.
#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/Faults.h"
#include "platform/testing/win32/Win32Seams.h"
#include "platform/win32/SysCalls.h"

namespace platform::seam {
namespace {

using platform::sys::kSystemCalls;

// When not empty, this name replaces the file system the real volume query reports.
std::wstring g_fileSystem;                  // empty: the volume's own
// Points at the m_lines of the innermost live ScopedCallLog; null means Log does nothing.
std::vector<std::string>* g_log = nullptr;  // the calls, while logged
// While set, writes report success without reaching the file.
bool g_lostWrites = false;

void Log(std::string line) {
  if (g_log) g_log->push_back(std::move(line));
}

// Turns the errno an armed fault carries into the code GetLastError will show, so ENOSPC surfaces
// as ERROR_DISK_FULL and File.cpp's CauseOfError then gives diskFull; any errno not listed becomes
// ERROR_GEN_FAILURE, which maps to hardIO.
unsigned long WindowsErrorOf(int error) {
  switch (error) {
    case ENOSPC:
      return ERROR_DISK_FULL;
    case EIO:
      return ERROR_IO_DEVICE;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case EBUSY:
      return ERROR_SHARING_VIOLATION;
    case EMFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// Whether the call of that kind is to fail now; then the thread's last
// error says why.
bool Fails(SysCall call) {
  // Zero means no fault for this kind of call, and the real call goes ahead.
  const int error = TakeFault(call);
  if (error == 0) return false;
  // Callers of a failed call read the reason from GetLastError, so it must be set before returning
  // the failure.
  SetLastError(WindowsErrorOf(error));
  return true;
}

// Caps one transfer at TransferLimit(), e.g. a 19-byte request with a limit of 8 moves 8, so
// callers such as CFile::Read must loop.
WinDword Limited(WinDword count) {
  return static_cast<WinDword>(std::min<std::size_t>(count, TransferLimit()));
}

// The lambdas fill the SysCalls fields by position, so their order must stay the struct's; the
// three open calls share the SysCall::open fault.
const platform::sys::SysCalls kFaultyCalls{
    [](const wchar_t* path) {
      Log("open-read");
      return Fails(SysCall::open) ? INVALID_HANDLE_VALUE : kSystemCalls.openRead(path);
    },
    [](const wchar_t* path) {
      Log("create");
      return Fails(SysCall::create) ? INVALID_HANDLE_VALUE : kSystemCalls.createNew(path);
    },
    [](const wchar_t* path) {
      Log("open-write");
      return Fails(SysCall::open) ? INVALID_HANDLE_VALUE : kSystemCalls.openWrite(path);
    },
    [](const wchar_t* path) {
      Log("open-uncached");
      return Fails(SysCall::open) ? INVALID_HANDLE_VALUE : kSystemCalls.openUncached(path);
    },
    [](HANDLE file, void* buffer, WinDword count, WinDword* moved) -> BOOL {
      Log("read");
      *moved = 0;
      // The fault is taken before any byte moves, so a failed read leaves moved at 0 and the
      // buffer untouched.
      if (Fails(SysCall::read)) return FALSE;
      const WinDword limited = Limited(count);
      // A zero cap returns success with nothing moved, which CFile::Read takes as the end of the
      // file.
      if (limited == 0) return TRUE;
      const BOOL read = kSystemCalls.read(file, buffer, limited, moved);
      // Only the bytes actually read are handed to CorruptRead, and only on success.
      if (read) CorruptRead(buffer, *moved);
      return read;
    },
    [](HANDLE file, const void* buffer, WinDword count, WinDword* moved) -> BOOL {
      // The log keeps the count asked for, not the capped one.
      Log("write " + std::to_string(count));
      *moved = 0;
      if (Fails(SysCall::write)) return FALSE;
      const WinDword limited = Limited(count);
      // The reported count is the capped one, so a caller looping to write everything still sees
      // short transfers.
      if (g_lostWrites) {
        *moved = limited;
        return TRUE;
      }
      return limited == 0 ? TRUE : kSystemCalls.write(file, buffer, limited, moved);
    },
    [](HANDLE file) -> BOOL {
      Log("set-end");  // fails as a write does
      return Fails(SysCall::write) ? FALSE : kSystemCalls.setEnd(file);
    },
    [](HANDLE file) -> BOOL {
      Log("flush");
      return Fails(SysCall::fsync) ? FALSE : kSystemCalls.flush(file);
    },
    [](HANDLE file) -> BOOL {
      Log("close");
      // The real close runs first, so an injected close failure overrides its result.
      const BOOL closed = kSystemCalls.close(file);  // the handle goes either way
      return Fails(SysCall::close) ? FALSE : closed;
    },
    [](const wchar_t* from, const wchar_t* to) -> BOOL {
      Log("replace");
      // Replacing is armed through the rename fault.
      return Fails(SysCall::rename) ? FALSE : kSystemCalls.replace(from, to);
    },
    [](const wchar_t* root, wchar_t* fileSystem, WinDword size, WinDword* serial) -> BOOL {
      Log("volume");
      // A failing real query is passed on as it is, with no substitution.
      if (!kSystemCalls.volume(root, fileSystem, size, serial)) return FALSE;
      // The size check leaves room for the terminator: "FAT32" needs a buffer of at least 6.
      if (!g_fileSystem.empty() && size > g_fileSystem.size()) {
        std::wcscpy(fileSystem, g_fileSystem.c_str());
      }
      return TRUE;
    },
};

}  // namespace

void InstallFaultyCalls() {
  // The guards' destructors restore only their own flag; the table stays installed afterwards.
  platform::sys::g_calls = &kFaultyCalls;
}

ScopedFileSystem::ScopedFileSystem(std::wstring name)
    : m_previous(std::exchange(g_fileSystem, std::move(name))) {
  InstallFaultyCalls();
}

ScopedFileSystem::~ScopedFileSystem() {
  g_fileSystem = std::move(m_previous);
}

// While an inner log lives, lines go only to it; an outer log misses them.
ScopedCallLog::ScopedCallLog() : m_previous(std::exchange(g_log, &m_lines)) {
  InstallFaultyCalls();
}

ScopedCallLog::~ScopedCallLog() {
  g_log = m_previous;
}

ScopedLostWrites::ScopedLostWrites() : m_previous(std::exchange(g_lostWrites, true)) {
  InstallFaultyCalls();
}

ScopedLostWrites::~ScopedLostWrites() {
  g_lostWrites = m_previous;
}

}  // namespace platform::seam
