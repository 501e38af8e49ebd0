// The Linux call table of the fault seam: each call asks Faults.cpp first.
#include <algorithm>
#include <cerrno>

#include "platform/linux/SysCalls.h"
#include "platform/testing/Faults.h"

namespace platform::seam {
namespace {

using platform::sys::kSystemCalls;

const platform::sys::SysCalls kFaultyCalls{
    [](const char* path, int flags) {
      if (const int error = TakeFault(SysCall::open)) return errno = error, -1;
      return kSystemCalls.open(path, flags);
    },
    [](char* pattern) {
      if (const int error = TakeFault(SysCall::create)) return errno = error, -1;
      return kSystemCalls.createTemp(pattern);
    },
    [](int fd, void* buffer, std::size_t count) -> ssize_t {
      if (const int error = TakeFault(SysCall::read)) return errno = error, -1;
      return kSystemCalls.read(fd, buffer, std::min(count, TransferLimit()));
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
      return kSystemCalls.close(fd);
    },
    [](const char* from, const char* to) {
      if (const int error = TakeFault(SysCall::rename)) return errno = error, -1;
      return kSystemCalls.rename(from, to);
    },
};

}  // namespace

void InstallFaultyCalls() {
  platform::sys::g_calls = &kFaultyCalls;
}

}  // namespace platform::seam
