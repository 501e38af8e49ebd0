// Faults for tests: the next system call of a kind fails with the error a
// test chooses, or reads and writes move fewer bytes, as a slow or failing
// medium makes them. Arming one swaps the platform's call table
// (linux/SysCalls.h, win32/SysCalls.h) for one that asks here first.
// Faults are process-wide and meant for single-threaded tests.
#pragma once

#include <cstddef>

namespace platform::seam {

enum class SysCall { open, create, read, write, fsync, close, rename };

// The call of kind `call` that comes after `skip` successful ones fails
// once with `error` (an errno; the Windows build fails with the Windows
// error that stands for it), while the guard lives. Restores the fault it
// replaced.
class ScopedFault {
 public:
  ScopedFault(SysCall call, int error, int skip = 0);
  ~ScopedFault();
  ScopedFault(const ScopedFault&) = delete;
  ScopedFault& operator=(const ScopedFault&) = delete;

 private:
  SysCall m_call;
  int m_previousError;
  int m_previousSkip;
};

// Every read and write moves at most maxBytes while the guard lives, as a
// slow medium may; 0 makes them move nothing at all.
class ScopedTransferLimit {
 public:
  explicit ScopedTransferLimit(std::size_t maxBytes);
  ~ScopedTransferLimit();
  ScopedTransferLimit(const ScopedTransferLimit&) = delete;
  ScopedTransferLimit& operator=(const ScopedTransferLimit&) = delete;

 private:
  std::size_t m_previous;
};

// Every read turns the first byte it returns upside down while the guard
// lives, as a stick that drops or garbles writes answers a read-back.
class ScopedCorruptReads {
 public:
  ScopedCorruptReads();
  ~ScopedCorruptReads();
  ScopedCorruptReads(const ScopedCorruptReads&) = delete;
  ScopedCorruptReads& operator=(const ScopedCorruptReads&) = delete;

 private:
  bool m_previous;
};

// For the faulty call tables: the errno the call must fail with now, or 0
// to make the real call; and the most bytes one transfer may move.
int TakeFault(SysCall call);
std::size_t TransferLimit();
bool ReadsCorrupted();
// Puts the faulty call table in place of the system's (per platform).
void InstallFaultyCalls();

}  // namespace platform::seam
