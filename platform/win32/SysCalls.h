// The system calls the Win32 file services make, gathered in one table: a
// test puts a table of its own in its place to make a call fail the way a
// pulled stick or a full medium makes it fail.
#pragma once

#include "platform/win32/Win32.h"

namespace platform::sys {

struct SysCalls {
  // An existing file for reading, shared only with readers.
  HANDLE (*openRead)(const wchar_t* path);
  // A new file for reading and writing, shared with nobody.
  HANDLE (*createNew)(const wchar_t* path);
  // An existing file for writing, shared with nobody.
  HANDLE (*openWrite)(const wchar_t* path);
  BOOL (*read)(HANDLE file, void* buffer, WinDword count, WinDword* moved);
  BOOL (*write)(HANDLE file, const void* buffer, WinDword count, WinDword* moved);
  BOOL (*flush)(HANDLE file);
  BOOL (*close)(HANDLE file);
  // Replaces to by from; returns once the move is recorded on the medium.
  BOOL (*replace)(const wchar_t* from, const wchar_t* to);
};

extern const SysCalls kSystemCalls;
inline const SysCalls* g_calls = &kSystemCalls;

inline const SysCalls& Calls() {
  return *g_calls;
}

}  // namespace platform::sys
