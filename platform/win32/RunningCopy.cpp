#include "platform/win32/RunningCopy.h"

#include "platform/win32/Win32.h"

namespace platform::win32 {

void AnnounceRunning(RunningProgram program) {
  // The installer script opens these names; they live in the session's
  // namespace, where an installer run by the same user looks.
  const wchar_t* name = program == RunningProgram::Window ? L"Ravik1-running-Ravik1.exe"
                                                          : L"Ravik1-running-ravik1-slot.exe";
  // The handle stays open on purpose: Windows closes it when the process ends.
  CreateMutexW(nullptr, FALSE, name);
}

}  // namespace platform::win32
