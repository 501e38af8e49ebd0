#include "tools/slot/Targets.h"

#include <cctype>
#include <system_error>

#include "config/ConfigRecord.h"
#include "platform/CodePage.h"
#include "platform/Drives.h"
#include "tools/slot/Text.h"

namespace fs = std::filesystem;

namespace slot {
namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

bool IsDriveText(std::string_view text) {
  return text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) &&
         static_cast<unsigned char>(text[0]) < 0x80 && text[1] == ':' &&
         (text.size() == 2 || text[2] == ' ');
}

bool SameChar(char a, char b) {
#ifdef _WIN32
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
#else
  return a == b;
#endif
}

// The part of path below folder, or false when path does not lie within.
bool RelativeWithin(std::string_view path, std::string_view folder, std::string* rest) {
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) {
    folder.remove_suffix(1);
  }
  if (folder.size() == 1 && (folder[0] == '/' || folder[0] == '\\')) folder = {};
  if (path.size() < folder.size()) return false;
  for (std::size_t i = 0; i < folder.size(); ++i) {
    if (!SameChar(path[i], folder[i])) return false;
  }
  std::string_view below = path.substr(folder.size());
  if (!below.empty() && below.front() != '/' && below.front() != '\\') return false;
  while (!below.empty() && (below.front() == '/' || below.front() == '\\')) below.remove_prefix(1);
  *rest = below;
  return true;
}

// The path CFile takes for a folder of this machine: the drive whose
// volume holds it, then the folders below the volume's root. The layer
// maps paths by drive letters, so a folder no drive reaches cannot be
// named to it.
std::string LayerPathOfFolder(const fs::path& folder, std::string* error) {
  const std::string path = FromPath(folder);
#ifndef _WIN32
  if (path.find('\\') != std::string::npos) {
    *error = "Der Ordner '" + Printable(path) + "' hat einen '\\' im Namen; das geht nicht.";
    return {};
  }
#endif
  std::string best;
  std::size_t bestLength = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const char root[] = {letter, ':', '\0'};
    if (GetDriveTypeA(root) == DRIVE_NO_ROOT_DIR) continue;
    const std::string mountPoint = QueryMountPoint(root);
    std::string rest;
    if (mountPoint.empty() || !RelativeWithin(path, mountPoint, &rest)) continue;
    if (!best.empty() && mountPoint.size() <= bestLength) continue;
    for (char& c : rest) {
      if (c == '/') c = '\\';
    }
    best = std::string(root) + "\\" + rest;
    bestLength = mountPoint.size();
  }
  if (best.empty()) {
#ifdef _WIN32
    static_cast<void>(error);
    return path;  // Windows itself opens a path no drive letter reaches
#else
    *error = "Der Ordner '" + Printable(path) + "' liegt auf keinem Laufwerk.";
    return {};
#endif
  }
  if (best.back() == '\\') best.pop_back();
  return best;
}

std::string Joined(std::string folder, std::string_view name, char separator) {
  if (folder.empty() || folder.back() != separator) folder += separator;
  folder += name;
  return folder;
}

ResolvedTarget ResolveDrive(std::string_view text) {
  ResolvedTarget result;
  result.target.kind = TargetKind::Drive;
  result.target.text = text;
  const char root[] = {static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))), ':',
                       '\0'};
  if (GetDriveTypeA(root) == DRIVE_NO_ROOT_DIR) {
    result.error = std::string("Laufwerk ") + root + " gibt es nicht.";
    return result;
  }
  if (text.size() > 2) {
    const std::string wanted(text.substr(3));
    const std::string label = QueryVolumeLabel(root);
    if (!IsSameVolumeLabel(ToCodePage(wanted), label)) {
      const std::string drive = std::string("Laufwerk ") + root;
      const std::string given = "'" + Printable(wanted) + "'";
      if (label.empty()) {
        result.error = drive + " hat keinen Namen, angegeben war " + given + ".";
      } else if (wanted.empty()) {
        result.error = drive + " heißt '" + Printable(FromCodePage(label)) +
                       "', angegeben war ein Laufwerk ohne Namen.";
      } else {
        result.error =
            drive + " heißt '" + Printable(FromCodePage(label)) + "', nicht " + given + ".";
      }
      return result;
    }
  }
  const std::string mountPoint = QueryMountPoint(root);
  for (int slot = 1; slot <= 3; ++slot) {
    SlotLocation location;
    location.slot = slot;
    location.layerPath = ConfigSlotPath(text, slot);
    location.shown = location.layerPath;
    if (!mountPoint.empty()) location.realPath = ToPath(mountPoint) / ConfigSlotFileName(slot);
    result.target.slots.push_back(std::move(location));
  }
  return result;
}

}  // namespace

fs::path ToPath(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string FromPath(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

ResolvedTarget ResolveTarget(std::string_view text, bool allowFile) {
  if (IsDriveText(text)) return ResolveDrive(text);

  ResolvedTarget result;
  result.target.text = text;
  const std::string shownText = PrintableQuoted(text);
  if (text.empty()) {
    result.error = "Ein leeres Ziel ist weder Laufwerk noch Ordner.";
    return result;
  }
  std::error_code ec;
  const fs::path given = ToPath(text);
  const fs::file_status status = fs::status(given, ec);
  if (fs::is_directory(status)) {
    result.target.kind = TargetKind::Folder;
    const fs::path folder = fs::weakly_canonical(fs::absolute(given, ec), ec);
    const std::string layerFolder = LayerPathOfFolder(folder, &result.error);
    if (!result.error.empty()) return result;
    for (int slot = 1; slot <= 3; ++slot) {
      const std::string name = ConfigSlotFileName(slot);
      result.target.slots.push_back(SlotLocation{slot, Joined(std::string(text), name, kSeparator),
                                                 Joined(layerFolder, name, '\\'), folder / name});
    }
    return result;
  }
  if (!allowFile) {
    result.error = fs::exists(status)
                       ? "Das Ziel " + shownText + " ist kein Ordner und kein Laufwerk (\"E:\")."
                       : "Den Ordner " + shownText + " gibt es nicht.";
    return result;
  }
  if (!fs::exists(status)) {
    result.error = "Die Datei " + shownText + " gibt es nicht.";
    return result;
  }
  result.target.kind = TargetKind::File;
  const fs::path file = fs::weakly_canonical(fs::absolute(given, ec), ec);
  const std::string layerFolder = LayerPathOfFolder(file.parent_path(), &result.error);
  if (!result.error.empty()) return result;
  result.target.slots.push_back(SlotLocation{
      0, std::string(text), Joined(layerFolder, FromPath(file.filename()), '\\'), file});
  return result;
}

}  // namespace slot
