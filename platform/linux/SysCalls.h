// The system calls the file services make, gathered in one table: a test
// puts a table of its own in its place to make a call fail the way a
// pulled stick or a full medium makes it fail.
#pragma once

#include <sys/statfs.h>
#include <sys/types.h>

#include <cstddef>

namespace platform::sys {

struct SysCalls {
  // Opens an existing file in a folder (dir, as openat takes it).
  int (*open)(int dir, const char* name, int flags);
  // Creates a file that must not exist yet (O_CREAT | O_EXCL are added).
  int (*create)(int dir, const char* name, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, std::size_t count);
  ssize_t (*write)(int fd, const void* buffer, std::size_t count);
  int (*fsync)(int fd);
  int (*close)(int fd);  // a failing close still releases the descriptor
  int (*rename)(int dir, const char* from, const char* to);  // both names in dir
  // What kind of file system holds fd: decides how a slot file is saved.
  int (*fstatfs)(int fd, struct statfs* info);
};

extern const SysCalls kSystemCalls;
inline const SysCalls* g_calls = &kSystemCalls;

inline const SysCalls& Calls() {
  return *g_calls;
}

}  // namespace platform::sys
