/*
 * Turns the command line into an Invocation before any stick is touched. ParseArguments looks the
 * first word up in kCommands, then walks the remaining words: each word that is not an option
 * becomes a target, and each option must pass the command's option list and the duplicate check
 * before ApplyOption turns its value into fields of the Invocation or its settings. The first
 * failure ends the walk with a German message in ParsedArguments::error. After the walk, the
 * number of targets and the write rules are checked.
 */
#include "tools/slot/Arguments.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "config/CodeTables.h"
#include "res/VersionInfo.h"
#include "tools/slot/PlayFileName.h"
#include "tools/slot/Text.h"

namespace slot {
namespace {

// One row per command: the word typed, the Command it selects, the inclusive range of target
// counts it accepts, and the options it takes.
struct CommandInfo {
  std::string_view name;
  Command command;
  // Checked only after all words are read; kMany stands for no upper limit.
  std::size_t minTargets, maxTargets;
  std::string_view options;  // the options it takes, each followed by a space
};

constexpr std::size_t kMany = 1000000;
// Row order matters: ParseArguments picks its kWanted message by a row's position, so a new or
// moved row needs its message moved with it.
constexpr std::array<CommandInfo, 5> kCommands{{
    {"drives", Command::Drives, 0, 0, ""},
    {"show", Command::Show, 1, kMany, "--json "},
    {"write", Command::Write, 1, 1,
     "--slot --baud --data --stop --parity --mode --file --repeat --from "},
    {"copy", Command::Copy, 2, 2, "--slot --exact "},
    {"check", Command::Check, 1, kMany, "--json "},
}};

// Every message in this file quotes the user's words through here, so they are shown the same way
// everywhere.
std::string Quoted(std::string_view text) {
  return PrintableQuoted(text);
}

// A decimal number of at most six digits, no sign: a value from a script
// is taken whole or not at all.
std::optional<std::uint32_t> Number(std::string_view text) {
  // Six digits cap the value at 999999, so the loop cannot overflow 32 bits; an empty word, or
  // seven digits such as 1000000, is rejected rather than cut short.
  if (text.empty() || text.size() > 6) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    // Any sign, space or letter rejects the whole word, so "9600x" and "+1" both give nullopt.
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

// Joins the value column of a code table for a message; values 1 and 2 give "1, 2".
template <typename Table>
std::string Choices(const Table& table) {
  std::string list;
  for (const auto& row : table) {
    if (!list.empty()) list += ", ";
    list += std::to_string(row.value);
  }
  return list;
}

// Applies one write or copy option; the error message when its value is
// not one the window offers.
std::string ApplyOption(std::string_view option, std::string_view value, Invocation* call) {
  // Each branch either stores into call or its settings and falls through to the empty return, or
  // returns a message. An option named in no branch changes nothing here; ParseArguments deals
  // with --json and --exact before calling.
  LoggerSettings& s = call->settings;
  if (option == "--slot") {
    const auto slot = Number(value);
    // A word that is no number fails Number, so "0", "4" and "x" all get this message.
    if (!slot || *slot < 1 || *slot > 3) {
      return "Slot " + Quoted(value) + " gibt es nicht: erlaubt sind 1, 2 und 3.";
    }
    call->slot = static_cast<int>(*slot);
  } else if (option == "--baud") {
    const auto rate = Number(value);
    // A value that is no number makes the lambda false for every row, so it ends in the same
    // message as a rate the table lacks.
    const auto* row = std::find_if(kBaudRates.begin(), kBaudRates.end(),
                                   [&](const BaudRate& r) { return rate && r.rate == *rate; });
    if (row == kBaudRates.end()) {
      std::string list;
      for (const BaudRate& r : kBaudRates)
        list += (list.empty() ? "" : ", ") + std::to_string(r.rate);
      return "Baudrate " + Quoted(value) + " gibt es nicht: erlaubt sind " + list + ".";
    }
    // Only the table's code goes into the settings, not the rate itself.
    s.baudCode = row->code;
  } else if (option == "--data" || option == "--stop") {
    const bool data = option == "--data";
    const auto number = Number(value);
    // One search serves both options: the span picks kDataBits or kStopBits, and data also selects
    // the message and the settings field.
    const auto& table =
        data ? std::span<const FrameChoice>(kDataBits) : std::span<const FrameChoice>(kStopBits);
    const auto row = std::find_if(table.begin(), table.end(), [&](const FrameChoice& c) {
      return number && static_cast<std::uint32_t>(c.value) == *number;
    });
    if (row == table.end()) {
      return std::string(data ? "Daten-Bits " : "Stopp-Bits ") + Quoted(value) +
             " gibt es nicht: erlaubt sind " + (data ? Choices(kDataBits) : Choices(kStopBits)) +
             ".";
    }
    (data ? s.dataBitsCode : s.stopBitsCode) = row->code;
  } else if (option == "--parity") {
    static constexpr std::array<std::string_view, 3> kNames{"none", "even", "odd"};
    const auto* name = std::find(kNames.begin(), kNames.end(), value);
    if (name == kNames.end()) {
      return "Parität " + Quoted(value) + " gibt es nicht: erlaubt sind none, even und odd.";
    }
    // The position found in kNames indexes kParity, so kParity's first rows must stand in the
    // order none, even, odd.
    s.parityCode = kParity[static_cast<std::size_t>(name - kNames.begin())].code;
  } else if (option == "--mode") {
    // Mode words must match exactly, with no prefixes and no case folding.
    if (value == "record") {
      s.modeCode = kModeRecord;
    } else if (value == "play") {
      s.modeCode = kModePlay;
    } else if (value == "play-device-baud") {
      s.modeCode = kModePlayDeviceBaud;
    } else {
      return "Betriebsmodus " + Quoted(value) +
             " gibt es nicht: erlaubt sind record, play und play-device-baud.";
    }
  } else if (option == "--from") {
    // Reached for "--from=" or an empty next word; "-" is a value and means standard input.
    if (value.empty()) return "Der Option '--from' fehlt ihr Wert.";
    call->from = value;
  } else if (option == "--file") {
    // The name is converted to code-page bytes here, so a name that cannot be written fails the
    // parse. The bytes go into the record, and the text as typed is kept for messages.
    PlayFileName name = ToPlayFileName(value);
    if (!name.error.empty()) return name.error;
    call->nameBytes = std::move(name.bytes);
    call->nameShown = value;
  } else if (option == "--repeat") {
    // "once" and "endless" are tried before the number, so a digit word counts only from 1 to
    // kRepeatMaxValue; 0 or anything above gets the message.
    const auto count = Number(value);
    if (value == "once") {
      s.repeatCount = kRepeatOnce;
    } else if (value == "endless") {
      s.repeatCount = kRepeatEndless;
    } else if (count && *count >= 1 && *count <= kRepeatMaxValue) {
      s.repeatCount = *count;
    } else {
      return "Anzahl der Wiedergaben " + Quoted(value) +
             " gibt es nicht: erlaubt sind once, endless und 1 bis " +
             std::to_string(kRepeatMaxValue) + ".";
    }
  }
  return {};
}

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::string>& args) {
  ParsedArguments parsed;
  Invocation& call = parsed.invocation;
  if (args.empty()) {
    parsed.error = "Es fehlt ein Befehl.";
    return parsed;
  }
  const std::string& first = args.front();
  // A help word counts only as the first word; the empty error and the default Command::Help tell
  // the caller to print the help.
  if (first == "--help" || first == "-h" || first == "help" || first == "hilfe") return parsed;
  const auto* info = std::find_if(kCommands.begin(), kCommands.end(),
                                  [&](const CommandInfo& c) { return c.name == first; });
  // --version is accepted only as the first word and ends the parse, ignoring whatever follows it.
  if (info == kCommands.end()) {
    if (first == "--version") {
      call.command = Command::Version;
      return parsed;
    }
    parsed.error = "Unbekannter Befehl " + Quoted(first) + ".";
    return parsed;
  }
  call.command = info->command;

  std::vector<std::string> seen;
  bool optionsEnd = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-", any word not starting with '-', and every word after "--" count as targets.
    if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
      call.targets.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    // Help later on the line wins over errors that later words would cause, but not over errors
    // already found in earlier words.
    if (arg == "--help" || arg == "-h") {
      call.command = Command::Help;
      return parsed;
    }
    // Without '=', find gives npos and substr keeps the whole word, so "--slot=2" and "--slot"
    // both yield "--slot".
    const std::size_t equals = arg.find('=');
    const std::string option = arg.substr(0, equals);
    // Padding both sides with spaces makes only a whole option match: for show, " --json " is
    // found, while "--js" or "--jsonx" is not.
    if ((" " + std::string(info->options)).find(" " + option + " ") == std::string::npos) {
      parsed.error =
          "Die Option " + Quoted(option) + " gibt es für '" + std::string(info->name) + "' nicht.";
      return parsed;
    }
    // The check compares names without values, so "--slot=1 --slot 2" is refused.
    if (std::find(seen.begin(), seen.end(), option) != seen.end()) {
      parsed.error = "Die Option " + Quoted(option) + " ist doppelt angegeben.";
      return parsed;
    }
    // seen keeps the order given, so the --from rule below reports the first conflicting option in
    // that order.
    seen.push_back(option);
    if (option == "--json" || option == "--exact") {
      if (equals != std::string::npos) {
        parsed.error = "Die Option " + Quoted(option) + " nimmt keinen Wert.";
        return parsed;
      }
      (option == "--json" ? call.json : call.exact) = true;
      continue;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      parsed.error = "Der Option " + Quoted(option) + " fehlt ihr Wert.";
      return parsed;
    }
    if (std::string error = ApplyOption(option, value, &call); !error.empty()) {
      parsed.error = std::move(error);
      return parsed;
    }
  }

  // Targets are counted only after the whole walk, so they may stand before, between or after
  // options, as in "write --slot 1 E:".
  const std::size_t count = call.targets.size();
  if (count < info->minTargets || count > info->maxTargets) {
    static constexpr std::array<std::string_view, 5> kWanted{
        "nimmt kein Ziel", "braucht mindestens ein Ziel (Laufwerk, Ordner oder Datei)",
        "braucht genau ein Ziel (Laufwerk oder Ordner)", "braucht eine Quelle und ein Ziel",
        "braucht mindestens ein Ziel (Laufwerk, Ordner oder Datei)"};
    // The command row's position picks the message, so kWanted must follow kCommands' order:
    // drives, show, write, copy, check.
    const auto index = static_cast<std::size_t>(info - kCommands.begin());
    parsed.error = "'" + std::string(info->name) + "' " + std::string(kWanted[index]) + ".";
    return parsed;
  }
  // With --from the values come from the file, so every other write option is refused; --slot only
  // narrows which record is written.
  if (call.command == Command::Write && call.from) {
    for (const std::string& option : seen) {
      if (option != "--from" && option != "--slot") {
        parsed.error = "Die Option " + Quoted(option) +
                       " geht nicht mit '--from': die Werte kommen aus der Datei.";
        return parsed;
      }
    }
  } else if (call.command == Command::Write && !call.slot) {
    parsed.error = "'write' braucht den Slot: --slot 1, 2 oder 3.";
  }
  return parsed;
}

std::string HelpText() {
  return R"(ravik1-slot: Slot-Dateien des Ravik 1 (Config1.ini, Config2.ini, Config3.ini)
zeigen, schreiben, kopieren und prüfen.

Ein ZIEL ist ein Laufwerk, wie es das Feld "USB-Stick-Laufwerk :" nimmt ("E:",
"E:\", "E: STICK"; mit Bezeichnung nur, wenn das Laufwerk sie noch trägt), ein
Ordner oder (bei show und check) eine einzelne Slot-Datei ("E:\Config1.ini").
Jeder Pfad, den ravik1-slot ausgibt, geht wieder als ZIEL.

Befehle:
  drives
      Die Laufwerke, wie das Fenster sie anbietet.
      Beispiel: ravik1-slot drives

  show [--json] ZIEL...
      Was die Slots enthalten, in den Worten des Fensters, mit den 19 Bytes;
      --json als JSON (Felder: man ravik1-slot).
      Beispiel: ravik1-slot show "E: STICK"

  write ZIEL --slot N [--baud 9600] [--data 8] [--stop 1] [--parity none|even|odd]
        [--mode record|play|play-device-baud] [--file NAME] [--repeat once|endless|1..254]
      Schreibt einen Slot wie "Speicher ConfigN" im Fenster. Nicht angegebene
      Werte sind die Startwerte des Fensters (9600, 8, 1, keine, Aufnahme,
      PLAYFILE.TXT, 1 mal).
      Beispiel: ravik1-slot write E: --slot 1 --mode play --file LOG.TXT --repeat 5

  write ZIEL --from DATEI.json [--slot N]
      Schreibt, was "show --json" ausgab, Byte für Byte (auch unbekannte
      Codes): jeden vorhandenen Slot in seinen Slot, oder mit --slot nur
      diesen. "-" liest die Standardeingabe.
      Beispiel: ravik1-slot show --json E: | ravik1-slot write F: --from -

  copy QUELLE ZIEL [--slot N] [--exact]
      Kopiert die vorhandenen Slots (oder nur Slot N) Byte für Byte und nennt
      für jeden Slot, was geschah. Slots, die der Quelle fehlen, bleiben auf
      dem Ziel; mit --exact werden sie dort entfernt, sobald die kopierten
      sicher geschrieben sind, so dass das Ziel danach der Quelle gleicht.
      Beispiel: ravik1-slot copy --exact E: F:

  check [--json] ZIEL...
      Prüft, ob jeder vorhandene Slot nur bekannte Codes enthält, und auf einem
      Stick, ob die Wiedergabedatei eines Slots im Wiedergabemodus in seinem
      Wurzelordner liegt und einen 8.3-Namen hat.
      Beispiel: ravik1-slot check ~/Downloads/Config2.ini

  --version
      Name und Version von ravik1-slot.

Rückgabewert: 0 in Ordnung, 1 ein Slot ließ sich nicht lesen, schreiben oder
prüfen, 2 falscher Aufruf.
)";
}

// RAVIK_VERSION_STRING must expand to a string literal, since it is joined to its neighbours at
// compile time.
std::string VersionText() {
  return "ravik1-slot " RAVIK_VERSION_STRING "\n";
}

}  // namespace slot
