// Faults for tests: the next system call of a kind fails with the error a
// test chooses, or reads and writes move fewer bytes, as a slow or failing
// medium makes them. Arming one swaps the platform's call table
// (linux/SysCalls.h, win32/SysCalls.h) for one that asks here first.
// Faults are process-wide and meant for single-threaded tests.
#pragma once

#include <cstddef>
#include <functional>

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

// Every read turns byte `at` of what it returns upside down (when the
// read returns that many) while the guard lives, as a stick that drops or
// garbles writes answers a read-back.
class ScopedCorruptReads {
 public:
  explicit ScopedCorruptReads(std::size_t at = 0);
  ~ScopedCorruptReads();
  ScopedCorruptReads(const ScopedCorruptReads&) = delete;
  ScopedCorruptReads& operator=(const ScopedCorruptReads&) = delete;

 private:
  std::size_t m_previous;
};

// Runs `then` once, right after the call of kind `call` that comes after
// `skip` successful ones has succeeded, while the guard lives: another
// process's step falling into that instant. The Linux table runs it after
// create, close and rename. `then` may make calls of its own; it is taken
// out before it runs.
class ScopedAfterCall {
 public:
  ScopedAfterCall(SysCall call, std::function<void()> then, int skip = 0);
  ~ScopedAfterCall();
  ScopedAfterCall(const ScopedAfterCall&) = delete;
  ScopedAfterCall& operator=(const ScopedAfterCall&) = delete;
};

// For the faulty call tables: the errno the call must fail with now, or 0
// to make the real call; and the most bytes one transfer may move.
int TakeFault(SysCall call);
std::size_t TransferLimit();
// Garbles the moved bytes a read returned into buffer, when a guard asks.
void CorruptRead(void* buffer, std::size_t moved);
// Runs what a ScopedAfterCall armed for this call, when its turn has come.
void AfterCall(SysCall call);
// Puts the faulty call table in place of the system's (per platform).
void InstallFaultyCalls();

}  // namespace platform::seam
