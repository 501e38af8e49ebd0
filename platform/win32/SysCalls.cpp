/*
 * Fills the program's table of system calls with lambdas that pass each call straight to its Win32
 * function, fixing the access, sharing and flags for each kind of open. Calls() returns this table
 * while g_calls points at it.
 */
#include "platform/win32/SysCalls.h"

namespace platform::sys {

const SysCalls kSystemCalls{
    [](const wchar_t* path) {
      return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    },
    [](const wchar_t* path) {
      // CREATE_NEW makes the open fail when the file already exists, so this never overwrites a
      // file.
      return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    },
    [](const wchar_t* path) {
      // OPEN_EXISTING with share mode 0 fails when the file is missing or another handle has it
      // open.
      return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    },
    [](const wchar_t* path) {
      return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_NO_BUFFERING, nullptr);
    },
    [](HANDLE file, void* buffer, WinDword count, WinDword* moved) {
      return ReadFile(file, buffer, count, moved, nullptr);
    },
    [](HANDLE file, const void* buffer, WinDword count, WinDword* moved) {
      return WriteFile(file, buffer, count, moved, nullptr);
    },
    [](HANDLE file) { return SetEndOfFile(file); },
    [](HANDLE file) { return FlushFileBuffers(file); },
    [](HANDLE file) { return CloseHandle(file); },
    [](const wchar_t* from, const wchar_t* to) {
      return MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    },
    [](const wchar_t* root, wchar_t* fileSystem, WinDword size, WinDword* serial) {
      // Null and zero for the volume name, component length and flags, so only the file system
      // name and serial are filled.
      return GetVolumeInformationW(root, nullptr, 0, serial, nullptr, nullptr, fileSystem, size);
    },
};

}  // namespace platform::sys
