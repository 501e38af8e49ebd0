// Replacing a file so that no failure can lose it: the new content goes to
// a temporary file in the same folder, reaches the medium, and only then
// is renamed over the old file; the folder is flushed last. Any failure up
// to the rename leaves the old file byte for byte as it was and removes
// the temporary file.
#pragma once

#include <cstddef>
#include <string>

namespace platform::sys {

class SafeReplace {
 public:
  SafeReplace() = default;
  // Abandons a replacement that was not committed.
  ~SafeReplace() { Abandon(); }
  SafeReplace(const SafeReplace&) = delete;
  SafeReplace& operator=(const SafeReplace&) = delete;

  // Checks that target may be replaced (its folder exists; an existing
  // target is a regular file that may be written) and creates the
  // temporary file beside it, with the old file's mode and owner. Nothing
  // is created when a check fails. Returns 0 or an errno.
  int Begin(const std::string& target);

  // Writes all count bytes to the temporary file; 0 or an errno. After a
  // failure the replacement is abandoned.
  int Write(const void* buffer, std::size_t count);

  struct Outcome {
    int error = 0;          // 0 when the new content stands and lasts
    bool replaced = false;  // the old file is gone even though error is set
  };
  // Puts the new content in the old file's place and makes that last.
  Outcome Commit();

  // Removes the temporary file; the target is not touched. Never fails.
  void Abandon() noexcept;

 private:
  int m_fd = -1;
  std::string m_target;  // a symbolic link is followed to the file it names
  std::string m_temp;
};

}  // namespace platform::sys
