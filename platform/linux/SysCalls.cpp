#include "platform/linux/SysCalls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace platform::sys {

const SysCalls kSystemCalls{
    [](const char* path, int flags) { return ::open(path, flags); },
    [](char* pattern) { return ::mkostemp(pattern, O_CLOEXEC); },
    ::read,
    ::write,
    ::fsync,
    ::close,
    ::rename,
};

}  // namespace platform::sys
