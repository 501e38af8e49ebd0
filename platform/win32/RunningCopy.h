// A running program of the package says so under a name of its own, so
// that the installer and the uninstaller (packaging/windows/) see it
// before they replace or remove its file: Windows keeps the file of a
// running program, and an update would leave the old program in place.
#pragma once

namespace platform::win32 {

enum class RunningProgram { Window, SlotTool };

// Holds the program's named mutex until the process ends. A second copy
// of the same program shares it; failing to create it changes nothing else.
void AnnounceRunning(RunningProgram program);

}  // namespace platform::win32
