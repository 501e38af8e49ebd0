/*
 * Carries out the commands of an Invocation. Every command except the drive list resolves its
 * targets through ResolveTarget, reads slots with ReadSlot, and reports each slot as text or, with
 * --json, as an object in one array printed after all targets. Writes go through WriteRecord,
 * which turns a failed replace into the window's message for that slot; write --from and copy
 * check their whole input before writing anything. Errors go to err behind kMessagePrefix, and
 * each command returns 0, or 1 when a target or slot failed.
 */
#include "tools/slot/Commands.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <system_error>

#include "config/CodeTables.h"
#include "config/ConfigRecord.h"
#include "config/SlotFile.h"
#include "platform/CodePage.h"
#include "platform/Drives.h"
#include "platform/File.h"
#include "platform/drives/DriveLetters.h"
#include "records/LoadRule.h"
#include "records/SlotMessages.h"
#include "tools/slot/FromJson.h"
#include "tools/slot/Json.h"
#include "tools/slot/PlayFileName.h"
#include "tools/slot/SlotDescription.h"
#include "tools/slot/SlotReading.h"
#include "tools/slot/Targets.h"
#include "tools/slot/Text.h"

namespace fs = std::filesystem;

namespace slot {
namespace {

// Width of the longest label; show pads every label to it so the colons line up.
constexpr std::size_t kLabelWidth = 22;  // "Anzahl der Wiedergaben"

void Fail(std::ostream& err, const std::string& message) {
  err << kMessagePrefix << message << '\n';
}

// The slot's path stands on its own line before the message, so a message of several lines stays
// readable.
void FailAt(std::ostream& err, const SlotLocation& location, const std::string& message) {
  err << kMessagePrefix << Printable(location.shown) << ":\n" << message << '\n';
}

const char* DriveTypeName(UINT type) {
  switch (type) {
    case DRIVE_REMOVABLE:
      return "Wechseldatenträger";
    case DRIVE_FIXED:
      return "Festplatte";
    case DRIVE_REMOTE:
      return "Netzlaufwerk";
    case DRIVE_CDROM:
      return "CD-ROM";
    case DRIVE_RAMDISK:
      return "RAM-Disk";
    default:
      return "unbekannt";
  }
}

std::string PresentText(const SlotState& state) {
  // A longer file still counts as present, but only its first kConfigRecordSize bytes are used,
  // and its size is named.
  if (state.length > kConfigRecordSize) {
    return "vorhanden (" + ByteCount(state.length) + "; es zählen die ersten " +
           std::to_string(kConfigRecordSize) + ")";
  }
  return "vorhanden";
}

const char* StatusKey(SlotStatus status) {
  switch (status) {
    case SlotStatus::Present:
      return "present";
    case SlotStatus::Missing:
      return "missing";
    case SlotStatus::TooShort:
      return "too-short";
    case SlotStatus::Unreadable:
      // Unreadable breaks out, so that it and any value outside the enum both give "unreadable".
      break;
  }
  return "unreadable";
}

// The slot file's path in this machine's own form, for a script to open:
// as shown, except that a drive's slot ("E:\Config1.ini") is on Linux the
// file in the mounted stick.
std::string LocalPath(const SlotLocation& location) {
#ifndef _WIN32
  // Only a slot shown in the layer's own form is replaced; a folder or file the user named keeps
  // the path as shown.
  if (location.shown == location.layerPath && !location.realPath.empty()) {
    return FromPath(location.realPath);
  }
#endif
  return location.shown;
}

// The text of --from: the file, or standard input for "-"; nullopt with
// a message when it cannot be read.
std::optional<std::string> ReadInput(const std::string& from, std::istream& in, std::ostream& err) {
  // 4 << 20 is 4194304 bytes.
  constexpr std::size_t kMaxInput = 4 << 20;  // far above any show --json of a few sticks
  std::ifstream file;
  std::istream* stream = &in;
  if (from != "-") {
    file.open(ToPath(from), std::ios::binary);
    if (!file) {
      Fail(err, "Die Datei " + PrintableQuoted(from) + " lässt sich nicht öffnen.");
      return std::nullopt;
    }
    stream = &file;
  }
  std::string text;
  char buffer[65536];
  // read fails on the last short chunk but still sets gcount, so that chunk is kept; the next pass
  // reads 0 bytes and ends the loop. Because the size is checked after each chunk, at most one
  // chunk past the limit is held.
  while (stream->read(buffer, sizeof buffer) || stream->gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(stream->gcount()));
    if (text.size() > kMaxInput) {
      Fail(err, "Die Eingabe " + PrintableQuoted(from) + " ist zu groß für Slot-Daten.");
      return std::nullopt;
    }
  }
  // bad() marks a real read error; reaching the end of input sets only eof and fail.
  if (stream->bad()) {
    Fail(err, "Die Eingabe " + PrintableQuoted(from) + " ließ sich nicht ganz lesen.");
    return std::nullopt;
  }
  return text;
}

Json SlotJson(const Target& target, const SlotLocation& location, const SlotState& state) {
  Json slot;
  slot.Add("target", target.text);
  // Slot 0 becomes JSON null, not the number 0.
  slot.Add("slot", location.slot == 0 ? Json() : Json(location.slot));
  slot.Add("path", LocalPath(location));
  slot.Add("status", StatusKey(state.status));
  // A missing or unreadable slot has no length to report; a too-short one does.
  if (state.status != SlotStatus::Missing && state.status != SlotStatus::Unreadable) {
    slot.Add("length", static_cast<std::int64_t>(state.length));
  }
  if (!state.problem.empty()) slot.Add("problem", state.problem);
  // Field objects and bytes come only from a full record; other states end after status, length
  // and problem.
  if (state.status != SlotStatus::Present) return slot;
  // Each field object is keyed by field.key; code is added only when the field has one, and
  // windowShows and note only when non-empty.
  for (const FieldDescription& field : DescribeRecord(DecodeConfigRecord(state.record))) {
    Json value;
    if (field.hasCode) value.Add("code", field.code);
    value.Add("known", field.known);
    value.Add("text", field.text);
    if (!field.windowShows.empty()) value.Add("windowShows", field.windowShows);
    if (!field.note.empty()) value.Add("note", field.note);
    slot.Add(field.key, std::move(value));
  }
  slot.Add("bytes", HexBytes(state.record));
  return slot;
}

void ShowSlotText(const SlotLocation& location, const SlotState& state, std::ostream& out) {
  const std::string path = Printable(location.shown);
  switch (state.status) {
    case SlotStatus::Missing:
      out << path << ": fehlt\n";
      return;
    case SlotStatus::TooShort:
      out << path << ": " << state.problem << '\n';
      return;
    case SlotStatus::Unreadable:
      out << path << ": nicht lesbar\n";
      return;
    case SlotStatus::Present:
      break;
  }
  out << path << ": " << PresentText(state) << '\n';
  // Each field of the decoded record gets one line with its label padded to kLabelWidth, and the
  // raw bytes in hex follow last.
  for (const FieldDescription& field : DescribeRecord(DecodeConfigRecord(state.record))) {
    out << "  " << PadRight(field.label, kLabelWidth) << " : " << FieldText(field) << '\n';
  }
  out << "  " << PadRight("Bytes", kLabelWidth) << " : " << HexBytes(state.record) << '\n';
}

// Writes one slot with the layer's safe replace; false, with the window's
// message for the slot, when it failed.
bool WriteRecord(const SlotLocation& location, const ConfigRecord& record, std::ostream& err) {
  const std::string file = SlotFileName(location);
  try {
    // After a failed replace the causes are tried in turn: a folder where the slot file belongs,
    // then a link the layer refuses, then the general message.
    if (WriteSlotFile(location.layerPath, record)) return true;
    std::error_code ec;
    // An error from is_directory counts as no folder, so the next cause is tried.
    if (!location.realPath.empty() && fs::is_directory(location.realPath, ec)) {
      FailAt(
          err, location,
          QuotedSlotFile(file) + " konnte nicht erstellt werden!\nEin Ordner trägt ihren Namen.");
    } else if (const std::string why = CFile::LinkRefusal(location.layerPath.c_str());
               !why.empty()) {
      FailAt(err, location, QuotedSlotFile(file) + " konnte nicht erstellt werden!\n" + why);
    } else {
      FailAt(err, location, SlotNotCreated(file));
    }
  } catch (const CFileException& failure) {
    // A failure thrown by the layer gets its own wording, with "schreiben" as the action that
    // failed.
    FailAt(err, location, SlotWriteFailed(file, failure, "schreiben"));
  }
  return false;
}

// write --from: the records of show --json, each to its slot or all to
// --slot; none is written when the text is not understood.
int WriteFromJson(const Invocation& call, const Target& target, std::istream& in, std::ostream& out,
                  std::ostream& err) {
  const std::optional<std::string> text = ReadInput(*call.from, in, err);
  if (!text) return 1;
  // Reading and parsing finish before any record is chosen, so a bad input leaves every slot as it
  // was.
  const JsonRecords read = RecordsFromJson(*text);
  const std::string source = PrintableQuoted(*call.from);
  if (!read.error.empty()) {
    Fail(err, source + ": " + read.error + "\nNichts geschrieben.");
    return 1;
  }
  std::vector<JsonRecord> chosen;
  if (call.slot) {
    for (const JsonRecord& r : read.records) {
      // A single record goes to --slot whatever slot it names, even none; among several, only
      // those naming --slot are kept. Records for slots 1, 2 and 3 with --slot 2 keep the one for
      // slot 2, while one record for slot 0 with --slot 3 is written to slot 3.
      if (read.records.size() == 1 || r.slot == *call.slot)
        chosen.push_back({*call.slot, r.record});
    }
    // Several records naming the chosen slot are refused rather than one of them picked.
    if (chosen.size() > 1) {
      Fail(err, source + " enthält Slot " + std::to_string(*call.slot) +
                    " mehrmals; die Eingabe darf nur einen nennen.\nNichts geschrieben.");
      return 1;
    }
  } else {
    chosen = read.records;
    for (const JsonRecord& r : chosen) {
      // Without --slot every record needs its own slot; a record for slot 0 names none, so nothing
      // is written.
      if (r.slot == 0) {
        Fail(err, source +
                      " nennt zu einer Datei keinen Slot: bitte --slot 1, 2 oder 3 angeben."
                      "\nNichts geschrieben.");
        return 1;
      }
    }
    // Each record is compared with every earlier one, so the first repeated slot is the one named
    // in the message.
    for (std::size_t i = 0; i < chosen.size(); ++i) {
      for (std::size_t k = 0; k < i; ++k) {
        if (chosen[i].slot == chosen[k].slot) {
          Fail(err, source + " enthält Slot " + std::to_string(chosen[i].slot) +
                        " mehrmals: bitte mit --slot einen wählen.\nNichts geschrieben.");
          return 1;
        }
      }
    }
  }
  // Reached with --slot when no record names that slot, or when the input holds no records.
  if (chosen.empty()) {
    Fail(err, source + " enthält " +
                  (call.slot ? "Slot " + std::to_string(*call.slot) + " nicht"
                             : "keinen vorhandenen Slot") +
                  ".\nNichts geschrieben.");
    return 1;
  }
  int status = 0;
  for (const JsonRecord& r : chosen) {
    // Slot N sits at index N - 1; this needs r.slot to be 1 to 3 and target.slots to hold the
    // three slots in order.
    const SlotLocation& location = target.slots[static_cast<std::size_t>(r.slot - 1)];
    // A failed slot does not stop the others: the status becomes 1, and the slots that were
    // written are still reported.
    if (!WriteRecord(location, r.record, err)) {
      status = 1;
      continue;
    }
    out << Printable(location.shown) << " geschrieben: " << HexBytes(r.record) << '\n';
  }
  return status;
}

// The names of the regular files in a stick's root, in the code page and
// folded to capitals as FAT compares them; nullopt when the root cannot be
// read.
using RootFiles = std::optional<std::vector<std::string>>;

std::string FatFolded(std::string_view bytes) {
  return CodePageUpperCase(bytes);
}

RootFiles ListRootFiles(const fs::path& root) {
  std::error_code ec;
  // An empty root, as for a drive with no local path, counts as unreadable.
  if (root.empty()) return std::nullopt;
  std::vector<std::string> names;
  // Errors are collected in ec instead of thrown; a failed constructor leaves ec set, so the loop
  // body never runs.
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code statusError;
    // is_regular_file follows links, and an entry whose status cannot be read counts as no file
    // and is skipped.
    if (fs::is_regular_file(it->status(statusError))) {
      names.push_back(FatFolded(ToCodePage(FromPath(it->path().filename()))));
    }
  }
  // An error partway through drops the names already read, since a partial list could report a
  // present file as absent.
  if (ec) return std::nullopt;
  return names;
}

// One problem with a slot: kind is its JSON key, headline the short summary on the slot's text
// line, and text the full sentence.
struct Finding {
  const char* kind;      // for --json
  const char* headline;  // for the slot's line
  std::string text;
};

// What keeps a slot from doing on the logger what it says. root: the
// stick's root files, or nullptr for a slot file named by itself.
std::vector<Finding> CheckSlot(const Target& target, const SlotState& state,
                               const RootFiles* root) {
  std::vector<Finding> findings;
  // A missing slot is no fault of that slot; CheckSlots judges separately whether a target has any
  // slot at all.
  if (state.status == SlotStatus::Missing) return findings;
  if (state.status != SlotStatus::Present) {
    findings.push_back({"not-loadable", "nicht ladbar", state.problem});
    return findings;
  }
  const DecodedConfig record = DecodeConfigRecord(state.record);
  for (std::string& reason : UnknownCodes(record)) {
    findings.push_back({"unknown-code", "unbekannte Codes", std::move(reason)});
  }
  // The playback checks need a root to look in, and root is nullptr for a slot file named by
  // itself. They also apply only when loading the record with the default settings says it takes a
  // playback file.
  if (!root || !LoadSlotRecord(DefaultLoggerSettings(), record).takesPlayback) return findings;
  const std::string shown = PrintableQuoted(FromCodePage(record.name), '"');
  // An empty name ends the checks, since neither the name rules nor the root can be asked about
  // it.
  if (record.name.empty()) {
    findings.push_back({"play-file-missing", "Wiedergabedatei fehlt",
                        "Der Slot spielt ab, nennt aber keine Wiedergabedatei."});
    return findings;
  }
  if (!FollowsNameRules(record.name)) {
    findings.push_back(
        {"play-file-not-8.3", "Name nicht 8.3",
         "Die Wiedergabedatei " + shown + " hat keinen 8.3-Namen (" + NameRulesSummary() + ")."});
  }
  // root points at an empty optional when the root could not be read; the finding then says the
  // question stays open instead of calling the file absent.
  if (!*root) {
    findings.push_back({"play-file-missing", "Wiedergabedatei fehlt",
                        "Der Wurzelordner von '" + Printable(target.text) +
                            "' lässt sich nicht lesen; ob die Wiedergabedatei " + shown +
                            " dort liegt, bleibt offen."});
  } else if (const std::vector<std::string>& names = **root;
             std::find(names.begin(), names.end(), FatFolded(record.name)) == names.end()) {
    findings.push_back({"play-file-missing", "Wiedergabedatei fehlt",
                        "Die Wiedergabedatei " + shown + " liegt nicht im Wurzelordner von '" +
                            Printable(target.text) + "'."});
  }
  return findings;
}

// Removed: the file went; Gone: it was already absent, which counts as success; Failed: *why holds
// the reason.
enum class Removal { Removed, Gone, Failed };

// Removes a slot file the source of a copy lacks; *why says in German why
// not. Only a file goes: a folder or link of that name stays. Where this
// machine cannot tell, the layer looks. A file gone meanwhile is what the
// removal wanted.
Removal RemoveSlot(const SlotLocation& location, const fs::file_status& status, std::string* why) {
  // A folder is refused, and so is anything else that is not a regular file, such as a link. none
  // and unknown mean this machine could not tell, so the layer's Remove decides.
  switch (status.type()) {
    case fs::file_type::directory:
      *why = "Ein Ordner trägt ihren Namen.";
      return Removal::Failed;
    case fs::file_type::regular:
    case fs::file_type::none:
    case fs::file_type::unknown:
      break;
    default:
      *why = "Es ist keine gewöhnliche Datei.";
      return Removal::Failed;
  }
  try {
    CFile::Remove(location.layerPath.c_str());
    return Removal::Removed;
  } catch (const CFileException& e) {
    // fileNotFound means the file disappeared between the status check and the removal, which
    // leaves the state the removal wanted.
    if (e.m_cause == CFileException::fileNotFound) return Removal::Gone;
    *why = e.Reason();
    return Removal::Failed;
  }
}

}  // namespace

int ListDrives(std::ostream& out, std::ostream& err) {
  const DriveSnapshot drives;
  struct Row {
    std::string entry, type, mountPoint;
  };
  std::vector<Row> rows;
  std::size_t width = 0;
  // Letters are walked from A to Z, so rows come out in letter order.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const char root[] = {letter, ':', '\0'};
    const UINT type = drives.GetDriveTypeA(root);
    // The drive box offers no letter without a drive and no network drive.
    if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_REMOTE) continue;
    // The entry is letter and label as the drive field takes them, such as "E: STICK"; with no
    // label it is "E: ".
    Row row{std::string(root) + " " + Printable(FromCodePage(drives.QueryVolumeLabel(root))),
            DriveTypeName(type),
            {}};
#ifndef _WIN32
    row.mountPoint = Printable(drives.QueryMountPoint(root));
#endif
    // The first column is padded to the widest entry by display width, so labels with umlauts
    // still line up.
    width = std::max(width, DisplayWidth(row.entry));
    rows.push_back(std::move(row));
  }
  // Volumes beyond Z: are in no drive box, but their folders are targets.
  const std::vector<DriveSnapshot::UnletteredVolume> unlettered = drives.UnletteredVolumes();
  if (rows.empty() && unlettered.empty()) out << "Keine Laufwerke gefunden.\n";
  for (const Row& row : rows) {
    std::string line = PadRight(row.entry, width) + "  " + PadRight(row.type, 18);
    if (!row.mountPoint.empty()) line += "  " + row.mountPoint;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
  }
  for (const DriveSnapshot::UnletteredVolume& volume : unlettered) {
    std::string line = "ohne Buchstaben";
    if (!volume.label.empty()) line += " (" + Printable(FromCodePage(volume.label)) + ")";
    line += "  ";
    // An unlettered volume that is not mounted has no folder to name, so its device is shown
    // instead.
    line += volume.mountPoint.empty() ? "nicht eingehängt: " + Printable(volume.device)
                                      : Printable(volume.mountPoint);
    out << line << '\n';
  }
  // Drive notices go to err, so out stays a plain list; they never change the return value, which
  // is always 0.
  const std::string problem = drives.LetterMemoryProblem();
  if (!problem.empty()) {
    std::string notice = std::string("Hinweis: Diese Laufwerksbuchstaben gelten nur für diesen ") +
                         "Aufruf und können von denen des Fensters abweichen.\n" +
                         Printable(problem);
#ifndef _WIN32
    // A bare letter is refused only where the pinned look could not read its letters, so only then
    // is the hint about labels added.
    if (const platform::drives::DriveTable* look = platform::drives::PinnedLook();
        look && look->Report().lettersUnread) {
      notice +=
          "\nEin Buchstabe allein (\"D:\") wird darum nicht genommen; ein Laufwerk mit seiner "
          "Bezeichnung (\"D: BEZEICHNUNG\") oder ein Ordner schon.";
    }
#endif
    Fail(err, notice);
  }
  const std::string service = VolumeServiceProblem();
  if (!service.empty()) Fail(err, "Hinweis: " + service);
  return 0;
}

int ShowSlots(const Invocation& call, std::ostream& out, std::ostream& err) {
  int status = 0;
  Json::Array slots;
  for (const std::string& text : call.targets) {
    // A target that fails to resolve is reported and skipped, and the other targets are still
    // shown.
    const ResolvedTarget resolved = ResolveTarget(text, true, TargetRole::Destination);
    if (!resolved.error.empty()) {
      Fail(err, resolved.error);
      status = 1;
      continue;
    }
    for (const SlotLocation& location : resolved.target.slots) {
      const SlotState state = ReadSlot(location);
      // An unreadable slot is reported on err and still listed, so the output has a line or object
      // for every slot.
      if (state.status == SlotStatus::Unreadable) {
        FailAt(err, location, state.problem);
        status = 1;
      }
      if (call.json) {
        slots.push_back(SlotJson(resolved.target, location, state));
      } else {
        ShowSlotText(location, state, out);
      }
    }
  }
  // The array is printed once after all targets, so out holds one JSON document even when some
  // targets failed.
  if (call.json) out << Json(std::move(slots)).Dump();
  return status;
}

int WriteSlot(const Invocation& call, std::istream& in, std::ostream& out, std::ostream& err) {
  const ResolvedTarget resolved =
      ResolveTarget(call.targets.front(), false, TargetRole::Destination);
  if (!resolved.error.empty()) {
    Fail(err, resolved.error);
    return 1;
  }
  // With --from the records come from the input, so the name warning and the settings below do not
  // apply.
  if (call.from) return WriteFromJson(call, resolved.target, in, out, err);
  // A name that breaks the rules only draws a warning and is still written.
  if (!FollowsNameRules(call.nameBytes)) {
    Fail(err, "Warnung: Der Dateiname '" + Printable(call.nameShown) +
                  "' folgt nicht den Regeln für Wiedergabe-Dateien (" + NameRulesSummary() +
                  "); er wird trotzdem geschrieben.");
  }
  // ParseArguments reports an error for write without --from unless --slot is given, so after a
  // successful parse *call.slot is 1 to 3.
  const SlotLocation& location = resolved.target.slots[static_cast<std::size_t>(*call.slot - 1)];
  const ConfigRecord record = EncodeConfigRecord(call.settings, call.nameBytes);
  if (!WriteRecord(location, record, err)) return 1;
  out << Printable(location.shown) << " geschrieben: " << HexBytes(record) << '\n';
  return 0;
}

int CopySlots(const Invocation& call, std::ostream& out, std::ostream& err) {
  // Both targets are resolved before either error is reported, and a source error is reported
  // first.
  const ResolvedTarget source = ResolveTarget(call.targets[0], false, TargetRole::Source);
  const ResolvedTarget dest = ResolveTarget(call.targets[1], false, TargetRole::Destination);
  for (const ResolvedTarget* target : {&source, &dest}) {
    if (!target->error.empty()) {
      Fail(err, target->error);
      return 1;
    }
  }
  // Every slot is read before any is written, so a source that fails to
  // read leaves the destination as it was.
  std::vector<std::pair<int, ConfigRecord>> records;
  std::vector<int> lacking;
  for (const SlotLocation& location : source.target.slots) {
    // With --slot only that slot is read.
    if (call.slot && location.slot != *call.slot) continue;
    const SlotState state = ReadSlot(location);
    if (state.status == SlotStatus::Missing) {
      // A named source slot that is missing is an error, except with --exact, where its absence
      // means removing the slot from the destination.
      if (call.slot && !call.exact) {
        FailAt(err, location, QuotedFileName(location) + " gibt es nicht; nichts kopiert.");
        return 1;
      }
      lacking.push_back(location.slot);
      continue;
    }
    // A slot that is too short or unreadable stops the copy before any write.
    if (state.status != SlotStatus::Present) {
      FailAt(err, location, state.problem + "\nNichts kopiert.");
      return 1;
    }
    records.emplace_back(location.slot, state.record);
  }
  // With --slot the empty case is already settled above: a missing slot either failed or, with
  // --exact, waits in lacking for removal.
  if (records.empty() && !call.slot) {
    Fail(err,
         "In '" + Printable(source.target.text) + "' gibt es keine Slot-Datei; nichts kopiert.");
    return 1;
  }

  const auto from = [&](int slot) -> const SlotLocation& {
    return source.target.slots[static_cast<std::size_t>(slot - 1)];
  };
  const auto to = [&](int slot) -> const SlotLocation& {
    return dest.target.slots[static_cast<std::size_t>(slot - 1)];
  };
  // One line for every slot, in slot order: copied, failed, or not on the
  // source (and then kept or removed on the target).
  std::map<int, std::string> outcomes;
  bool failed = false;
  // Every record is written even after a failure; failed then holds back the removals below.
  for (const auto& [slot, record] : records) {
    if (WriteRecord(to(slot), record, err)) {
      outcomes[slot] =
          Printable(from(slot).shown) + " nach " + Printable(to(slot).shown) + " kopiert";
    } else {
      failed = true;
      outcomes[slot] =
          Printable(from(slot).shown) + " nach " + Printable(to(slot).shown) + ": fehlgeschlagen";
    }
  }
  for (const int slot : lacking) {
    const std::string notOnSource = Printable(from(slot).shown) + " gibt es nicht auf der Quelle; ";
    const SlotLocation& target = to(slot);
    std::error_code ec;
    // A drive not mounted yet has no path here to tell its files by.
    const fs::file_status status = target.realPath.empty()
                                       ? fs::file_status(fs::file_type::unknown)
                                       : fs::symlink_status(target.realPath, ec);
    if (!call.exact) {
      outcomes[slot] = notOnSource + Printable(target.shown) + " bleibt, wie es ist";
    } else if (status.type() == fs::file_type::not_found) {
      outcomes[slot] = notOnSource + Printable(target.shown) + " gibt es auch nicht";
    } else if (failed) {
      // Only a target whose copies all stand loses its other slots.
      outcomes[slot] = notOnSource + Printable(target.shown) +
                       " nicht entfernt, da ein Slot nicht kopiert wurde";
    } else {
      std::string why;
      switch (RemoveSlot(target, status, &why)) {
        case Removal::Removed:
          outcomes[slot] = notOnSource + Printable(target.shown) + " entfernt";
          break;
        case Removal::Gone:
          outcomes[slot] = notOnSource + Printable(target.shown) + " gibt es auch nicht";
          break;
        case Removal::Failed:
          // A failed removal makes the copy fail and stops every later removal.
          failed = true;
          FailAt(err, target, QuotedFileName(target) + " konnte nicht entfernt werden!\n" + why);
          outcomes[slot] = notOnSource + Printable(target.shown) + ": Entfernen fehlgeschlagen";
          break;
      }
    }
  }
  for (const auto& [slot, line] : outcomes) out << line << '\n';
  return failed ? 1 : 0;
}

int CheckSlots(const Invocation& call, std::ostream& out, std::ostream& err) {
  int status = 0;
  Json::Array slots;
  for (const std::string& text : call.targets) {
    const ResolvedTarget resolved = ResolveTarget(text, true, TargetRole::Destination);
    if (!resolved.error.empty()) {
      Fail(err, resolved.error);
      status = 1;
      continue;
    }
    const Target& target = resolved.target;
    // On a stick (a drive, or a folder standing for one) the logger looks
    // for the playback file in the root, beside the slot files.
    RootFiles rootFiles;
    bool onStick = false;
    // A slot file named by itself has kind File and no root to check.
    if (target.kind != TargetKind::File && !target.slots.empty()) {
      // The root is the folder holding the first slot file; with no local path, parent_path is
      // empty and the root counts as unreadable.
      rootFiles = ListRootFiles(target.slots.front().realPath.parent_path());
      onStick = true;
    }
    bool anyPresent = false;
    for (const SlotLocation& location : target.slots) {
      const SlotState state = ReadSlot(location);
      // Any slot that is not missing, even an unreadable one, means there was something to check.
      if (state.status != SlotStatus::Missing) anyPresent = true;
      const std::vector<Finding> findings =
          CheckSlot(target, state, onStick ? &rootFiles : nullptr);
      // Any finding, including not-loadable, makes the check fail.
      if (!findings.empty()) status = 1;
      if (call.json) {
        Json slot;
        slot.Add("target", target.text);
        slot.Add("slot", location.slot == 0 ? Json() : Json(location.slot));
        slot.Add("path", LocalPath(location));
        slot.Add("status", StatusKey(state.status));
        slot.Add("ok", findings.empty());
        Json::Array list;
        for (const Finding& finding : findings) {
          Json item;
          item.Add("kind", finding.kind);
          item.Add("text", finding.text);
          list.push_back(std::move(item));
        }
        slot.Add("findings", std::move(list));
        slots.push_back(std::move(slot));
        // JSON output skips the text lines; the object waits in the array printed at the end.
        continue;
      }
      const std::string path = Printable(location.shown);
      if (state.status == SlotStatus::Missing) {
        out << path << ": fehlt\n";
      } else if (state.status != SlotStatus::Present) {
        out << path << ": " << state.problem << '\n';
      } else if (findings.empty()) {
        out << path << ": in Ordnung\n";
      } else {
        std::string headline;
        // Each headline is named once, in the order first found: two unknown codes and a missing
        // file give "unbekannte Codes, Wiedergabedatei fehlt".
        for (const Finding& finding : findings) {
          if (headline.find(finding.headline) == std::string::npos) {
            headline += (headline.empty() ? "" : ", ") + std::string(finding.headline);
          }
        }
        out << path << ": " << headline << '\n';
        for (const Finding& finding : findings) out << "  " << Printable(finding.text) << '\n';
      }
    }
    // A check that found nothing to check has not shown that a stick is
    // ready; a mistyped drive must not pass.
    if (!anyPresent) {
      // Reported on err even with --json, while this target's slots still stand in the array.
      Fail(err, "In '" + Printable(text) + "' gibt es keine Slot-Datei.");
      status = 1;
    }
  }
  if (call.json) out << Json(std::move(slots)).Dump();
  return status;
}

}  // namespace slot
