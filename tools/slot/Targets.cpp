#include "tools/slot/Targets.h"

#include <cctype>
#include <cerrno>
#include <system_error>

#include "config/ConfigRecord.h"
#include "platform/CodePage.h"
#include "platform/Drives.h"
#include "platform/File.h"
#include "platform/drives/DriveLetters.h"
#include "platform/drives/PathMapping.h"
#include "tools/slot/Text.h"

namespace fs = std::filesystem;

namespace slot {
namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// A letter and a colon start a drive, whatever follows, as in the window's
// drive box: "E:", "e:", "E:\", "E:/", "E:\DATEN", "E:STICK", "E: STICK".
bool IsDriveText(std::string_view text) {
  return text.size() >= 2 && static_cast<unsigned char>(text[0]) < 0x80 &&
         std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// The slot whose file name rest is ("config2.ini" in any case, after any
// separators); 0 for none.
int SlotOfFileName(std::string_view rest) {
  while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
  for (int slot = 1; slot <= 3; ++slot) {
    const std::string name = ConfigSlotFileName(slot);
    if (rest.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      same = std::tolower(static_cast<unsigned char>(rest[i])) ==
             std::tolower(static_cast<unsigned char>(name[i]));
    }
    if (same) return slot;
  }
  return 0;
}

// On Windows "C:\Users\me\Downloads\Config2.ini" is that file, as in any
// program there: a path beyond a drive's root is a path, and only a slot
// file in the root ("E:\Config1.ini") is the drive's slot. Here no such
// path is one of this machine's, so the drive box's reading holds for all
// of it ("E:\DATEN" is E:).
bool IsPathBeyondRoot(std::string_view text) {
#ifdef _WIN32
  std::string_view rest = text.substr(2);
  if (rest.empty() || !IsSeparator(rest.front())) return false;
  while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
  return !rest.empty() && SlotOfFileName(rest) == 0;
#else
  static_cast<void>(text);
  return false;
#endif
}

#ifdef _WIN32
// The path the layer's files take for a folder of this machine: the drive
// whose volume holds it, then the folders below the volume's root, or the
// path itself, which Windows opens where no drive letter reaches it.
std::string LayerPathOfFolder(const fs::path& folder) {
  const std::string path = FromPath(folder);
  std::vector<platform::drives::DriveRoot> roots;
  const DriveSnapshot drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const char root[] = {letter, ':', '\0'};
    if (drives.GetDriveTypeA(root) == DRIVE_NO_ROOT_DIR) continue;
    roots.push_back({letter, drives.QueryMountPoint(root)});
  }
  platform::drives::MappedPath mapped = platform::drives::WindowsPathOf(path, roots, true);
  if (mapped.error != 0) return path;
  if (mapped.path.size() == 3) mapped.path.pop_back();  // "E:\" is the drive "E:"
  return mapped.path;
}
#endif

std::string Joined(std::string folder, std::string_view name, char separator) {
  if (folder.empty() || folder.back() != separator) folder += separator;
  folder += name;
  return folder;
}

// The path the layer's files take for the file name in a folder of this
// machine. On Linux the layer takes any folder as it is, on the mount that
// holds it, whether a drive letter reaches it or not.
std::string LayerPathOfFile(const fs::path& folder, std::string_view name) {
#ifdef _WIN32
  return Joined(LayerPathOfFolder(folder), name, '\\');
#else
  return CFile::LocalFilePath(FromPath(folder / ToPath(name)));
#endif
}

#ifndef _WIN32
// Why a stick nobody had mounted could not be mounted now.
std::string MountRefusal(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "das System erlaubt es nicht ohne Rückfrage";
    case ENODEV:
    case ENOENT:
      return "der Stick ist nicht mehr da";
    default:
      return "Fehler " + std::to_string(error);
  }
}

// Where the run's letters could not be checked against the kept ones, why:
// a letter alone may then name another stick than the window shows at it.
std::string UnconfirmedLetters() {
  const platform::drives::DriveTable* look = platform::drives::PinnedLook();
  if (!look || !look->Report().lettersUnread) return {};
  return look->Report().problem;
}
#endif

// A drive as the window's drive box takes it: the letter counts, and what
// follows it names nothing more, except a label after a space, which the
// drive must carry, and (for show and check) the name of one slot file.
// A drive that is there is mounted before anything is read or removed, so
// that its slots are there or not, as on any drive.
ResolvedTarget ResolveDrive(std::string_view text, bool allowFile) {
  ResolvedTarget result;
  result.target.kind = TargetKind::Drive;
  result.target.text = text;
  const std::string root = {static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))),
                            ':'};
  const DriveSnapshot drives;
  if (drives.GetDriveTypeA(root.c_str()) == DRIVE_NO_ROOT_DIR) {
    result.error = "Laufwerk " + root + " gibt es nicht.";
    return result;
  }
  const std::string_view rest = text.substr(2);
  const bool labelled = !rest.empty() && rest.front() == ' ';
#ifndef _WIN32
  // C: is the root's in every process, kept letters or not.
  if (const std::string why = UnconfirmedLetters(); !labelled && root != "C:" && !why.empty()) {
    result.error = "Laufwerk " + root +
                   " wird nicht allein nach seinem Buchstaben genommen: " + Printable(why) +
                   "\nOhne die gemerkten Buchstaben kann " + root +
                   " hier ein anderer Stick sein als im Fenster. Bitte den Stick mit der "
                   "Bezeichnung nennen, die das Fenster zeigt (\"" +
                   root + " BEZEICHNUNG\"), oder mit seinem Ordner (ravik1-slot drives zeigt ihn).";
    return result;
  }
#endif
  if (labelled) {
    const std::string wanted(rest.substr(1));
    const std::string label = drives.QueryVolumeLabel(root.c_str());
    // In any case, as the window and Windows compare labels.
    if (!IsSameVolumeLabel(ToCodePage(wanted), label)) {
      const std::string now = label.empty() ? " hat keine Bezeichnung"
                                            : " heißt '" + Printable(FromCodePage(label)) + "'";
      result.error = "Laufwerk " + root + now +
                     (wanted.empty() ? ", angegeben war eines ohne Bezeichnung."
                                     : ", nicht '" + Printable(wanted) + "'.");
      return result;
    }
  }
  int only = 0;
  if (rest.empty() || rest.front() != ' ') only = SlotOfFileName(rest);
  if (only != 0 && !allowFile) {
    result.error = PrintableQuoted(text) +
                   " ist eine Slot-Datei; hier braucht es ein Laufwerk (\"" + root +
                   "\") oder einen Ordner.";
    return result;
  }
  std::string mountPoint = drives.QueryMountPoint(root.c_str());
#ifndef _WIN32
  if (mountPoint.empty()) {
    int error = 0;
    mountPoint = MountDriveVolume(root.c_str(), &error);
    if (mountPoint.empty()) {
      const std::string label = drives.QueryVolumeLabel(root.c_str());
      result.error =
          "Laufwerk " + root + (label.empty() ? "" : " (" + Printable(FromCodePage(label)) + ")") +
          " ist nicht eingehängt und ließ sich nicht einhängen: " + MountRefusal(error) + ".";
      return result;
    }
  }
#endif
  for (int slot = 1; slot <= 3; ++slot) {
    if (only != 0 && slot != only) continue;
    SlotLocation location;
    location.slot = slot;
    location.layerPath = ConfigSlotPath(root, slot);
    location.shown = location.layerPath;
    if (!mountPoint.empty()) location.realPath = ToPath(mountPoint) / ConfigSlotFileName(slot);
    result.target.slots.push_back(std::move(location));
  }
  return result;
}

// The target as named. On Linux nothing of it is resolved here: the layer
// follows the links on the way only as the kernel's link protection lets
// the person follow them. On Windows its folders above are resolved but
// its own name kept: a link there is the file services' to follow, and
// they follow one only while it stays on the volume it lies on; a folder
// named through a link on the same drive is taken where the link leads.
fs::path UnfollowedPath(const fs::path& given) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(given, ec).lexically_normal();
#ifndef _WIN32
  return absolute.has_filename() || absolute == absolute.root_path() ? absolute
                                                                     : absolute.parent_path();
#else
  const fs::path name =
      absolute.has_filename() ? absolute.filename() : absolute.parent_path().filename();
  const fs::path above =
      absolute.has_filename() ? absolute.parent_path() : absolute.parent_path().parent_path();
  fs::path here = fs::weakly_canonical(above, ec) / name;
  if (!fs::is_symlink(fs::symlink_status(here, ec)) || !fs::is_directory(fs::status(here, ec))) {
    return here;
  }
  const fs::path resolved = fs::canonical(here, ec);
  if (ec) return here;
  const std::string linkDrive = LayerPathOfFolder(fs::weakly_canonical(above, ec));
  const std::string targetDrive = LayerPathOfFolder(resolved);
  const bool sameDrive = linkDrive.size() >= 2 && targetDrive.compare(0, 2, linkDrive, 0, 2) == 0;
  return sameDrive ? resolved : here;
#endif
}

}  // namespace

fs::path ToPath(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string FromPath(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

ResolvedTarget ResolveTarget(std::string_view text, bool allowFile, TargetRole role) {
  const bool source = role == TargetRole::Source;
  if (IsDriveText(text) && !IsPathBeyondRoot(text)) return ResolveDrive(text, allowFile);

  ResolvedTarget result;
  result.target.text = text;
  const std::string shownText = PrintableQuoted(text);
  if (text.empty()) {
    result.error = std::string(source ? "Eine leere Quelle" : "Ein leeres Ziel") +
                   " ist weder Laufwerk noch Ordner.";
    return result;
  }
  std::error_code ec;
  const fs::path given = ToPath(text);
  const fs::file_status status = fs::status(given, ec);
  if (fs::is_directory(status)) {
    result.target.kind = TargetKind::Folder;
    const fs::path folder = UnfollowedPath(given);
    for (int slot = 1; slot <= 3; ++slot) {
      const std::string name = ConfigSlotFileName(slot);
      result.target.slots.push_back(SlotLocation{slot, Joined(std::string(text), name, kSeparator),
                                                 LayerPathOfFile(folder, name), folder / name});
    }
    return result;
  }
  if (!allowFile) {
    result.error = fs::exists(status) ? (source ? "Die Quelle " : "Das Ziel ") + shownText +
                                            " ist kein Ordner und kein Laufwerk (\"E:\")."
                                      : "Den Ordner " + shownText + " gibt es nicht.";
    return result;
  }
  const fs::path file = UnfollowedPath(given);
  // A slot file that is not there yet, in a folder that is, is that
  // folder's missing slot: show printed its path so.
  const int missingSlot = fs::exists(status) ? 0 : SlotOfFileName(FromPath(file.filename()));
  if (!fs::exists(status) && (missingSlot == 0 || !fs::is_directory(file.parent_path(), ec))) {
    result.error = "Die Datei " + shownText + " gibt es nicht.";
    return result;
  }
  result.target.kind = TargetKind::File;
  result.target.slots.push_back(
      SlotLocation{missingSlot, std::string(text),
                   LayerPathOfFile(file.parent_path(), FromPath(file.filename())), file});
  return result;
}

}  // namespace slot
