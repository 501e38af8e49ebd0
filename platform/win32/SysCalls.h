// The system calls the Win32 file services make, gathered in one table: a
// test puts a table of its own in its place to make a call fail the way a
// pulled stick or a full medium makes it fail, or a volume answer with
// another file system.
#pragma once

#include "platform/win32/Win32.h"

namespace platform::sys {

struct SysCalls {
  // An existing file for reading, shared only with readers.
  HANDLE (*openRead)(const wchar_t* path);
  // A new file for reading and writing, shared with nobody; every write
  // goes through to the medium.
  HANDLE (*createNew)(const wchar_t* path);
  // An existing file for reading and writing, shared with nobody, kept as
  // long as it is; every write goes through to the medium.
  HANDLE (*openWrite)(const wchar_t* path);
  // An existing file for reading past the system's cache: buffers, counts
  // and offsets must be whole sectors.
  HANDLE (*openUncached)(const wchar_t* path);
  BOOL (*read)(HANDLE file, void* buffer, WinDword count, WinDword* moved);
  BOOL (*write)(HANDLE file, const void* buffer, WinDword count, WinDword* moved);
  // Ends the file where its file pointer stands.
  BOOL (*setEnd)(HANDLE file);
  BOOL (*flush)(HANDLE file);
  BOOL (*close)(HANDLE file);
  // Replaces to by from; returns once the move is recorded on the medium.
  BOOL (*replace)(const wchar_t* from, const wchar_t* to);
  // The file system's name ("FAT32", "NTFS") and the serial number of the
  // volume whose root ("E:\") is given.
  BOOL (*volume)(const wchar_t* root, wchar_t* fileSystem, WinDword size, WinDword* serial);
};

extern const SysCalls kSystemCalls;
inline const SysCalls* g_calls = &kSystemCalls;

inline const SysCalls& Calls() {
  return *g_calls;
}

}  // namespace platform::sys
