/*
 * Fills the default table with the real calls. create adds O_CREAT | O_EXCL, so an existing name
 * fails, and rename keeps both names in the one folder.
 */
#include "platform/linux/SysCalls.h"

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdio>

namespace platform::sys {

const SysCalls kSystemCalls{
    [](int dir, const char* name, int flags) { return ::openat(dir, name, flags); },
    [](int dir, const char* name, int flags, mode_t mode) {
      return ::openat(dir, name, flags | O_CREAT | O_EXCL, mode);
    },
    ::read,
    ::write,
    ::fsync,
    ::close,
    [](int dir, const char* from, const char* to) { return ::renameat(dir, from, dir, to); },
    ::fstatfs,
};

}  // namespace platform::sys
