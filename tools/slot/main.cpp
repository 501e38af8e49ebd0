// ravik1-slot: the console program around RunSlotTool.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/slot/SlotTool.h"

#ifdef _WIN32
#include "platform/win32/RunningCopy.h"
#include "tools/slot/WindowsConsole.h"

// Wide arguments: the ANSI ones would already have lost every character
// of a name that the ANSI code page lacks, and with it the chance to
// refuse that name.
int wmain(int argc, wchar_t** argv) {
  platform::win32::AnnounceRunning(platform::win32::RunningProgram::SlotTool);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(slot::Utf8FromWide(argv[i]));
  std::ostringstream out, err;
  const int status = slot::RunSlotTool(args, out, err);
  slot::WriteOutput(stdout, out.str(),
                    slot::WantsJson(args) ? slot::OutputKind::Json : slot::OutputKind::Text);
  slot::WriteOutput(stderr, err.str(), slot::OutputKind::Text);
  return status;
}
#else
#include "platform/linux/UdisksService.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The sticks nobody has mounted, as the window lists them.
  platform::sys::UseUdisksVolumeService();
  return slot::RunSlotTool(args, std::cout, std::cerr);
}
#endif
