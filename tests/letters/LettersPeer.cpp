// One process of the two-process letter test, over the fake volumes a file
// describes and the letters kept in a state folder:
//   letters_peer window STATE VOLUMES  the real main window, offscreen, run
//       by commands on standard input ("look", "save D", "quit"), each
//       answered by lines and a closing "."
//   letters_peer tool STATE VOLUMES ARGS...  ravik1-slot ARGS
// A line of VOLUMES is one volume: mount point, file system, source,
// removable (0/1), label, UUID, where mounting puts it; tab-separated.
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/FakeVolumes.h"
#include "platform/testing/TestSeam.h"
#include "res/resource.h"
#include "tools/slot/SlotTool.h"
#include "ui/Ravik1Dlg.h"

namespace {

using platform::seam::FakeVolume;
using platform::seam::FakeVolumeSource;

std::vector<FakeVolume> ReadVolumes(const std::string& path) {
  std::vector<FakeVolume> volumes;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
      fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    if (fields.size() != 7) continue;
    volumes.push_back({.mountPoint = fields[0],
                       .fsType = fields[1],
                       .source = fields[2],
                       .removable = fields[3] == "1",
                       .label = fields[4],
                       .mountsAt = fields[6],
                       .uuid = fields[5]});
  }
  return volumes;
}

int RunWindow(FakeVolumeSource& volumes, const std::string& volumesFile) {
  const platform::seam::MessageBoxRecorder boxes;
  CRavik1Dlg window;
  const std::unique_ptr<platform::seam::DialogDriver> driver = platform::seam::Open(window);
  if (!driver) return 1;
  for (std::string command; std::getline(std::cin, command);) {
    volumes.Remount(ReadVolumes(volumesFile));
    if (command == "look") {
      driver->OpenDropDown(IDC_DRIVE);
      const platform::seam::ControlState state = driver->State(IDC_DRIVE);
      for (std::size_t i = 0; i < state.items.size(); ++i) {
        std::cout << state.items[i] << '\t' << state.itemTips[i] << '\n';
      }
      driver->Press(platform::seam::Key::Escape);
    } else if (command.starts_with("save ")) {
      const std::size_t before = boxes.Calls().size();
      driver->Clear(IDC_DRIVE);
      driver->Type(IDC_DRIVE, command.substr(5) + ":");
      driver->Click(IDC_SAVE_CONFIG1);
      for (std::size_t i = before; i < boxes.Calls().size(); ++i) {
        std::cout << "message " << boxes.Calls()[i].text << '\n';
      }
    } else if (command == "quit") {
      break;
    }
    std::cout << ".\n" << std::flush;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: letters_peer window|tool STATE VOLUMES [ARGS...]\n";
    return 2;
  }
  const std::string mode = argv[1];
  FakeVolumeSource volumes(ReadVolumes(argv[3]));
  volumes.stateFolder = argv[2];
  const platform::seam::ScopedVolumeSource guard(volumes);
  if (mode == "window") return RunWindow(volumes, argv[3]);
  const std::vector<std::string> args(argv + 4, argv + argc);
  return slot::RunSlotTool(args, std::cout, std::cerr);
}
