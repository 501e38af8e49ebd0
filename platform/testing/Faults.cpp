/*
 * Holds the process-wide state the faulty call tables consult: a fault slot and an after-call hook
 * slot for each SysCall value, a byte cap for transfers, and an offset to garble in reads. Each
 * Scoped guard installs the faulty table and then arms its own state. The table calls TakeFault
 * before each real call, clamps sizes with TransferLimit, and runs CorruptRead and AfterCall after
 * the call.
 */
#include "platform/testing/Faults.h"

#include <array>
#include <functional>
#include <limits>
#include <utility>

namespace platform::seam {
namespace {

struct Fault {
  int error = 0;  // 0: none armed
  int skip = 0;
};

std::array<Fault, 7> g_faults;
std::size_t g_transferLimit = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kNoCorruption = std::numeric_limits<std::size_t>::max();
std::size_t g_corruptAt = kNoCorruption;

struct Hook {
  std::function<void()> then;  // empty: none armed
  int skip = 0;
};
std::array<Hook, 7> g_hooks;

Fault& FaultOf(SysCall call) {
  return g_faults[static_cast<std::size_t>(call)];
}

}  // namespace

int TakeFault(SysCall call) {
  Fault& fault = FaultOf(call);
  if (fault.error == 0) return 0;
  // With error 5 and skip 2, the first two calls return 0 and count skip down, and the third
  // returns 5 and disarms the slot.
  if (fault.skip > 0) {
    --fault.skip;
    return 0;
  }
  return std::exchange(fault.error, 0);
}

std::size_t TransferLimit() {
  return g_transferLimit;
}

void CorruptRead(void* buffer, std::size_t moved) {
  // With kNoCorruption no byte flips, since no read moves that many bytes; with offset 3, a
  // 10-byte read has byte 3 inverted and a 3-byte read has none.
  if (g_corruptAt < moved) static_cast<unsigned char*>(buffer)[g_corruptAt] ^= 0xFF;
}

ScopedCorruptReads::ScopedCorruptReads(std::size_t at)
    : m_previous(std::exchange(g_corruptAt, at)) {
  InstallFaultyCalls();
}

ScopedCorruptReads::~ScopedCorruptReads() {
  g_corruptAt = m_previous;
}

void AfterCall(SysCall call) {
  Hook& hook = g_hooks[static_cast<std::size_t>(call)];
  if (!hook.then) return;
  if (hook.skip > 0) {
    --hook.skip;
    return;
  }
  // The slot is emptied before `then` runs, so calls the hook makes itself pass through AfterCall
  // without running it again.
  const std::function<void()> then = std::exchange(hook.then, {});
  then();
}

ScopedAfterCall::ScopedAfterCall(SysCall call, std::function<void()> then, int skip) {
  InstallFaultyCalls();
  g_hooks[static_cast<std::size_t>(call)] = Hook{std::move(then), skip};
}

ScopedAfterCall::~ScopedAfterCall() {
  // Clears every hook slot, not only the one this guard armed.
  g_hooks = {};
}

ScopedFault::ScopedFault(SysCall call, int error, int skip)
    : m_call(call), m_previousError(FaultOf(call).error), m_previousSkip(FaultOf(call).skip) {
  InstallFaultyCalls();
  FaultOf(call) = Fault{error, skip};
}

ScopedFault::~ScopedFault() {
  FaultOf(m_call) = Fault{m_previousError, m_previousSkip};
}

ScopedTransferLimit::ScopedTransferLimit(std::size_t maxBytes)
    : m_previous(std::exchange(g_transferLimit, maxBytes)) {
  InstallFaultyCalls();
}

ScopedTransferLimit::~ScopedTransferLimit() {
  g_transferLimit = m_previous;
}

}  // namespace platform::seam
