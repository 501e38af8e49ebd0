// Makes the file services take every folder for one on another file
// system (by its statfs magic, linux/magic.h), so that the way a save
// takes on FAT can be tried on the test machine's own disk.
#pragma once

namespace platform::seam {

class ScopedFileSystemMagic {
 public:
  explicit ScopedFileSystemMagic(unsigned long magic);
  ~ScopedFileSystemMagic();
  ScopedFileSystemMagic(const ScopedFileSystemMagic&) = delete;
  ScopedFileSystemMagic& operator=(const ScopedFileSystemMagic&) = delete;

 private:
  unsigned long m_previous;
};

// The magic in force; 0 for the real one.
unsigned long FileSystemMagic();

}  // namespace platform::seam
