// The Linux call table of the fault seam: each call asks Faults.cpp first.
#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/linux/SysCalls.h"
#include "platform/testing/Faults.h"
#include "platform/testing/linux/FileSystemMagic.h"

namespace platform::seam {
namespace {

// 0 leaves the real statfs type alone.
unsigned long g_fileSystemMagic = 0;

using platform::sys::kSystemCalls;

// Each entry asks TakeFault first; an armed fault sets errno and returns -1 without making the
// real call, except close, which still makes it.
const platform::sys::SysCalls kFaultyCalls{
    [](int dir, const char* name, int flags) {
      if (const int error = TakeFault(SysCall::open)) return errno = error, -1;
      return kSystemCalls.open(dir, name, flags);
    },
    [](int dir, const char* name, int flags, mode_t mode) {
      if (const int error = TakeFault(SysCall::create)) return errno = error, -1;
      const int fd = kSystemCalls.create(dir, name, flags, mode);
      // The hook runs only after a descriptor came back, so its skip counts only successful
      // creates.
      if (fd >= 0) AfterCall(SysCall::create);
      return fd;
    },
    [](int fd, void* buffer, std::size_t count) -> ssize_t {
      if (const int error = TakeFault(SysCall::read)) return errno = error, -1;
      // The count is clamped to the transfer limit, so a limit of 0 makes the read move no bytes
      // and return 0.
      const ssize_t n = kSystemCalls.read(fd, buffer, std::min(count, TransferLimit()));
      // Corruption applies only to bytes a read actually returned, which is why a failed or empty
      // read is passed over.
      if (n > 0) CorruptRead(buffer, static_cast<std::size_t>(n));
      return n;
    },
    [](int fd, const void* buffer, std::size_t count) -> ssize_t {
      if (const int error = TakeFault(SysCall::write)) return errno = error, -1;
      return kSystemCalls.write(fd, buffer, std::min(count, TransferLimit()));
    },
    [](int fd) {
      if (const int error = TakeFault(SysCall::fsync)) return errno = error, -1;
      return kSystemCalls.fsync(fd);
    },
    [](int fd) {
      if (const int error = TakeFault(SysCall::close)) {
        kSystemCalls.close(fd);  // a failing close still releases the descriptor
        return errno = error, -1;
      }
      const int result = kSystemCalls.close(fd);
      // As with create and rename, the hook runs only after the real call succeeded.
      if (result == 0) AfterCall(SysCall::close);
      return result;
    },
    [](int dir, const char* from, const char* to) {
      if (const int error = TakeFault(SysCall::rename)) return errno = error, -1;
      const int result = kSystemCalls.rename(dir, from, to);
      if (result == 0) AfterCall(SysCall::rename);
      return result;
    },
    [](int fd, struct statfs* info) {
      // fstatfs has no fault slot; only f_type is replaced, and only after a successful call while
      // a nonzero magic is set.
      const int result = kSystemCalls.fstatfs(fd, info);
      if (result == 0 && FileSystemMagic() != 0)
        info->f_type = static_cast<__fsword_t>(FileSystemMagic());
      return result;
    },
};

}  // namespace

ScopedFileSystemMagic::ScopedFileSystemMagic(unsigned long magic)
    : m_previous(std::exchange(g_fileSystemMagic, magic)) {
  InstallFaultyCalls();
}

ScopedFileSystemMagic::~ScopedFileSystemMagic() {
  g_fileSystemMagic = m_previous;
}

unsigned long FileSystemMagic() {
  return g_fileSystemMagic;
}

void InstallFaultyCalls() {
  // Nothing puts the system table back; once guards end, each entry simply forwards, because no
  // fault, limit or hook remains armed.
  platform::sys::g_calls = &kFaultyCalls;
}

}  // namespace platform::seam
