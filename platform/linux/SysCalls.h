// The system calls the file services make, gathered in one table: a test
// puts a table of its own in its place to make a call fail the way a
// pulled stick or a full medium makes it fail.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace platform::sys {

struct SysCalls {
  int (*open)(const char* path, int flags);
  int (*createTemp)(char* pattern);  // mkostemp(pattern, O_CLOEXEC)
  ssize_t (*read)(int fd, void* buffer, std::size_t count);
  ssize_t (*write)(int fd, const void* buffer, std::size_t count);
  int (*fsync)(int fd);
  int (*close)(int fd);  // a failing close still releases the descriptor
  int (*rename)(const char* from, const char* to);
};

extern const SysCalls kSystemCalls;
inline const SysCalls* g_calls = &kSystemCalls;

inline const SysCalls& Calls() {
  return *g_calls;
}

}  // namespace platform::sys
