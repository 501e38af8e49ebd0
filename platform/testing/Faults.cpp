#include "platform/testing/Faults.h"

#include <array>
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
bool g_corruptReads = false;

Fault& FaultOf(SysCall call) {
  return g_faults[static_cast<std::size_t>(call)];
}

}  // namespace

int TakeFault(SysCall call) {
  Fault& fault = FaultOf(call);
  if (fault.error == 0) return 0;
  if (fault.skip > 0) {
    --fault.skip;
    return 0;
  }
  return std::exchange(fault.error, 0);
}

std::size_t TransferLimit() {
  return g_transferLimit;
}

bool ReadsCorrupted() {
  return g_corruptReads;
}

ScopedCorruptReads::ScopedCorruptReads() : m_previous(std::exchange(g_corruptReads, true)) {
  InstallFaultyCalls();
}

ScopedCorruptReads::~ScopedCorruptReads() {
  g_corruptReads = m_previous;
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
