// Replacing a file so that no failure can lose it: the new content goes to
// a temporary file in the same folder, is flushed to the medium, and only
// then moved over the old file with write-through. Any failure up to the
// move leaves the old file byte for byte as it was and removes the
// temporary file.
#pragma once

#include <string>

#include "platform/win32/Win32.h"

namespace platform::sys {

class SafeReplace {
 public:
  SafeReplace() = default;
  // Abandons a replacement that was not committed.
  ~SafeReplace() { Abandon(); }
  SafeReplace(const SafeReplace&) = delete;
  SafeReplace& operator=(const SafeReplace&) = delete;

  // Checks that target (a full path) may be replaced, as opening it for
  // the save would: not a folder, not read-only, not held open by another
  // program; then creates the temporary file beside it. Nothing is created
  // when a check fails. Returns 0 or a Windows error code.
  unsigned long Begin(const std::wstring& target);

  // Writes all count bytes to the temporary file; 0 or a Windows error
  // code. After a failure the replacement is abandoned.
  unsigned long Write(const void* buffer, WinDword count);

  // Puts the new content in the old file's place; 0 or a Windows error
  // code, and then the old file is as it was.
  unsigned long Commit();

  // Removes the temporary file; the target is not touched. Never fails.
  void Abandon() noexcept;

 private:
  HANDLE m_handle = INVALID_HANDLE_VALUE;
  std::wstring m_target;
  std::wstring m_temp;
};

}  // namespace platform::sys
