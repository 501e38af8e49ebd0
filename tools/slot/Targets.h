// What a TARGET on the command line names: a drive as the window's drive
// box takes it ("E:", "e:", "E:\", "E:\DATEN", "E:STICK", "E: STICK"), a
// folder, or one slot file ("E:\Config1.ini" in any case, or a path); and
// where its slot files are, both for the layer's CFile and for this
// machine's file tree.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace slot {

struct SlotLocation {
  int slot = 0;                    // 1 to 3; 0 for a file named by the person
  std::string shown;               // the path as the person reads it
  std::string layerPath;           // what CFile opens: "E:\Config1.ini"
  std::filesystem::path realPath;  // the same file here, to tell why an open failed
};

enum class TargetKind { Drive, Folder, File };

struct Target {
  TargetKind kind = TargetKind::Drive;
  std::string text;                 // as given
  std::vector<SlotLocation> slots;  // the three slots, or the one file
};

struct ResolvedTarget {
  Target target;
  std::string error;  // German; empty when the target was found
};

// allowFile: whether a slot file may stand for itself (show, check); for
// write and copy a target must be a drive or a folder. Every path the
// tool prints as a SlotLocation's shown names that slot again here. A drive given with
// its label ("E: STICK", or "E: " for a drive without one) must still
// carry that label, so that a script never writes to another stick that
// took the letter meanwhile.
// role: how messages call the target; copy's first one is its source.
enum class TargetRole { Destination, Source };
ResolvedTarget ResolveTarget(std::string_view text, bool allowFile, TargetRole role);

// UTF-8 to a path of this machine, and back.
std::filesystem::path ToPath(std::string_view utf8);
std::string FromPath(const std::filesystem::path& path);

}  // namespace slot
