// Seams of the Windows build's file services beside the faults of
// Faults.h: a volume that names another file system, the calls a save
// makes as a list, and a medium that takes writes and keeps none. Each
// installs the faulty call table; all are process-wide, for
// single-threaded tests.
#pragma once

#include <string>
#include <vector>

namespace platform::seam {

// Every volume names this file system ("FAT32", "NTFS") while the guard
// lives; its serial number stays the real one.
class ScopedFileSystem {
 public:
  explicit ScopedFileSystem(std::wstring name);
  ~ScopedFileSystem();
  ScopedFileSystem(const ScopedFileSystem&) = delete;
  ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

 private:
  std::wstring m_previous;
};

// Records the file calls of the call table while the guard lives, one
// line each: "volume", "open-read", "open-write", "open-uncached",
// "create", "read", "write 19" (with the bytes asked to move), "set-end",
// "flush", "close", "replace".
class ScopedCallLog {
 public:
  ScopedCallLog();
  ~ScopedCallLog();
  ScopedCallLog(const ScopedCallLog&) = delete;
  ScopedCallLog& operator=(const ScopedCallLog&) = delete;

  const std::vector<std::string>& Lines() const { return m_lines; }

 private:
  std::vector<std::string> m_lines;
  std::vector<std::string>* m_previous;
};

// Writes report every byte taken and change nothing, as a counterfeit
// stick does, while the guard lives.
class ScopedLostWrites {
 public:
  ScopedLostWrites();
  ~ScopedLostWrites();
  ScopedLostWrites(const ScopedLostWrites&) = delete;
  ScopedLostWrites& operator=(const ScopedLostWrites&) = delete;

 private:
  bool m_previous;
};

}  // namespace platform::seam
