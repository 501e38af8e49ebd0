// Replacing a file so that no failure can lose it: the new content goes to
// a temporary file in the same folder, reaches the medium, and only then
// is renamed over the old file; the folder is flushed last. Any failure up
// to the rename leaves the old file byte for byte as it was and removes
// the temporary file.
//
// A full medium has no room for the temporary file. A slot file that is
// already there is then rewritten where it lies, which needs no new space
// for a record that fits in the file's first sector.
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
  // temporary file beside it, with the old file's mode and owner, or for a
  // new file the mode the umask leaves of 0666. Temporary files that an
  // interrupted save left in the folder are removed first. Nothing is
  // created when a check fails. Returns 0 or an errno.
  int Begin(const std::string& target);

  // Whether there was a file to replace.
  bool Replaces() const { return m_exists; }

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
  // Falls back to rewriting the old file in place when the medium has no
  // room for the temporary file and there is an old file to rewrite.
  bool CanRewriteInPlace(int error) const;
  Outcome RewriteInPlace(int whyNotReplaced);

  int m_fd = -1;
  bool m_exists = false;
  bool m_inPlace = false;
  std::string m_target;   // a symbolic link is followed to the file it names
  std::string m_temp;
  std::string m_content;  // every byte written so far
};

}  // namespace platform::sys
