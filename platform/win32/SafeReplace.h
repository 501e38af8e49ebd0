// Replacing a file so that no failure can lose it: the new content goes to
// a temporary file in the same folder, is flushed to the medium, and only
// then moved over the old file with write-through. Any failure up to the
// move leaves the old file byte for byte as it was and removes the
// temporary file.
//
// A full medium has no room for the temporary file. A slot file that is
// already there is then rewritten where it lies, which needs no new space
// for a record that fits in the file's first sector.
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
  // program; then creates the temporary file beside it, after removing the
  // ones that interrupted saves left there. Nothing is created when a check
  // fails. Returns 0 or a Windows error code.
  unsigned long Begin(const std::wstring& target);

  // Whether there was a file to replace.
  bool Replaces() const { return m_exists; }

  // Writes all count bytes to the temporary file; 0 or a Windows error
  // code. After a failure the replacement is abandoned.
  unsigned long Write(const void* buffer, WinDword count);

  struct Outcome {
    unsigned long error = 0;  // 0 when the new content stands
    bool replaced = false;    // the old file may be changed even though error is set
  };
  // Puts the new content in the old file's place.
  Outcome Commit();

  // Removes the temporary file; the target is not touched. Never fails.
  void Abandon() noexcept;

 private:
  bool CanRewriteInPlace(unsigned long error) const;
  Outcome RewriteInPlace(unsigned long whyNotReplaced);

  HANDLE m_handle = INVALID_HANDLE_VALUE;
  bool m_exists = false;
  bool m_inPlace = false;
  std::wstring m_target;
  std::wstring m_temp;
  std::string m_content;  // every byte written so far
};

}  // namespace platform::sys
