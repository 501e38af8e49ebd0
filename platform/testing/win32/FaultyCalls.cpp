// The Win32 call table of the fault seam: each call asks Faults.cpp first
// and fails with the Windows error that stands for the armed errno.
#include <algorithm>
#include <cerrno>

#include "platform/testing/Faults.h"
#include "platform/win32/SysCalls.h"

namespace platform::seam {
namespace {

using platform::sys::kSystemCalls;

unsigned long WindowsErrorOf(int error) {
  switch (error) {
    case ENOSPC:
      return ERROR_DISK_FULL;
    case EIO:
      return ERROR_IO_DEVICE;
    case EACCES:
    case EPERM:
    case EROFS:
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
  const int error = TakeFault(call);
  if (error == 0) return false;
  SetLastError(WindowsErrorOf(error));
  return true;
}

WinDword Limited(WinDword count) {
  return static_cast<WinDword>(std::min<std::size_t>(count, TransferLimit()));
}

const platform::sys::SysCalls kFaultyCalls{
    [](const wchar_t* path) {
      return Fails(SysCall::open) ? INVALID_HANDLE_VALUE : kSystemCalls.openRead(path);
    },
    [](const wchar_t* path) {
      return Fails(SysCall::create) ? INVALID_HANDLE_VALUE : kSystemCalls.createNew(path);
    },
    [](const wchar_t* path) {
      return Fails(SysCall::open) ? INVALID_HANDLE_VALUE : kSystemCalls.openWrite(path);
    },
    [](HANDLE file, void* buffer, WinDword count, WinDword* moved) -> BOOL {
      *moved = 0;
      if (Fails(SysCall::read)) return FALSE;
      const WinDword limited = Limited(count);
      return limited == 0 ? TRUE : kSystemCalls.read(file, buffer, limited, moved);
    },
    [](HANDLE file, const void* buffer, WinDword count, WinDword* moved) -> BOOL {
      *moved = 0;
      if (Fails(SysCall::write)) return FALSE;
      const WinDword limited = Limited(count);
      return limited == 0 ? TRUE : kSystemCalls.write(file, buffer, limited, moved);
    },
    [](HANDLE file) -> BOOL { return Fails(SysCall::fsync) ? FALSE : kSystemCalls.flush(file); },
    [](HANDLE file) -> BOOL {
      const BOOL closed = kSystemCalls.close(file);  // the handle goes either way
      return Fails(SysCall::close) ? FALSE : closed;
    },
    [](const wchar_t* from, const wchar_t* to) -> BOOL {
      return Fails(SysCall::rename) ? FALSE : kSystemCalls.replace(from, to);
    },
};

}  // namespace

void InstallFaultyCalls() {
  platform::sys::g_calls = &kFaultyCalls;
}

}  // namespace platform::seam
