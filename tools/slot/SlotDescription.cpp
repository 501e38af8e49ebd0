/*
 * Describes a decoded slot record field by field in the window's own captions. It loads the record
 * over the default logger settings with LoadSlotRecord, and uses the resulting SlotLoad to learn
 * which fields the window takes, which mode it ends in and which radio it checks for a code
 * outside a table. FieldText turns one FieldDescription into a line of output. UnknownCodes
 * rebuilds the descriptions and keeps the fields marked unknown.
 */
#include "tools/slot/SlotDescription.h"

#include "config/CodeTables.h"
#include "platform/CodePage.h"
#include "records/ControlTables.h"
#include "records/LoadRule.h"
#include "res/resource.h"
#include "tools/slot/Captions.h"
#include "tools/slot/Text.h"

namespace slot {
namespace {

// The headings of the window's frames and labels; they carry no control id
// to look them up by.
constexpr const char* kBaudLabel = "Baudrate (bit/s)";
constexpr const char* kDataBitsLabel = "Daten-Bits";
constexpr const char* kStopBitsLabel = "Stopp-Bit(s)";
constexpr const char* kParityLabel = "Parität";
constexpr const char* kModeLabel = "Betriebsmodus";
constexpr const char* kNameLabel = "Wiedergabedatei";
constexpr const char* kRepeatLabel = "Anzahl der Wiedergaben";

// Formats the code with at least the given number of hex digits, so code 5 with 2 digits gives
// "unbekannt (0x05)".
std::string Unknown(std::uint32_t code, int digits) {
  return "unbekannt (" + HexCode(code, digits) + ")";
}

// A frame code: the caption of its radio, or for a code outside the table
// the caption of the radio the window checks in its place.
template <typename Table>
FieldDescription FrameField(const char* key, const char* label, const Table& table,
                            std::uint8_t code, int shownRadio) {
  FieldDescription field{key, label};
  field.code = code;
  // A known code also takes its text from shownRadio, the radio checked after loading, not from
  // the table entry; only an unknown code keeps its raw hex in text.
  if (FindByCode(table, code)) {
    field.text = MainCaption(shownRadio);
  } else {
    field.known = false;
    field.text = Unknown(code, 2);
    field.windowShows = MainCaption(shownRadio);
  }
  return field;
}

}  // namespace

std::vector<FieldDescription> DescribeRecord(const DecodedConfig& record) {
  // What the window makes of the record, loaded over its start values.
  const SlotLoad load = LoadSlotRecord(DefaultLoggerSettings(), record);
  // One note shared by every field the window drops on load, so the wording stays the same in
  // each.
  const char* notTaken = "das Fenster übernimmt dies beim Laden nicht";

  FieldDescription baud{"baud", kBaudLabel};
  baud.code = record.baudCode;
  if (const BaudRate* rate = FindByCode(kBaudRates, record.baudCode)) {
    baud.text = rate->caption;
  } else {
    baud.known = false;
    baud.text = Unknown(record.baudCode, 4);
    // Only a rate the window takes makes it show the start value's radio.
    if (load.takesBaud) baud.windowShows = MainCaption(BaudRadioShown(load.settings.baudCode));
  }
  // The device-baud note replaces the plain note, even when takesBaud is also false.
  if (load.mode == LoadedMode::PlayDeviceBaud) {
    baud.note = "die Baudrate wird am Ravik 1 eingestellt; " + std::string(notTaken);
  } else if (!load.takesBaud) {
    baud.note = notTaken;
  }

  FieldDescription mode{"mode", kModeLabel};
  mode.code = record.modeCode;
  // The text follows the mode the load arrived at, not modeCode itself; only LoadedMode::Unknown
  // marks the field unknown.
  switch (load.mode) {
    case LoadedMode::Record:
      mode.text = MainCaption(IDC_MODE_RECORD);
      break;
    case LoadedMode::Play:
      mode.text = WithoutFieldColon(MainCaption(IDC_MODE_PLAY));
      break;
    case LoadedMode::PlayDeviceBaud:
      mode.text =
          WithoutFieldColon(MainCaption(IDC_MODE_PLAY)) + ", " + MainCaption(IDC_DEVICE_BAUD);
      break;
    case LoadedMode::Unknown:
      mode.known = false;
      mode.text = Unknown(record.modeCode, 2);
      mode.windowShows = "den Betriebsmodus von vorher";
      break;
  }

  FieldDescription name{"name", kNameLabel};
  // Without a code, FieldText prints this text quoted and escaped, since it comes from the stick.
  name.hasCode = false;
  name.text = FromCodePage(record.name);
  FieldDescription repeat{"repeat", kRepeatLabel};
  repeat.code = record.repeatCount;
  const int repeatRadio = RepeatRadioShown(record.repeatCount);
  // Only the count radio shows the number itself; any other radio shows its caption.
  repeat.text = repeatRadio == IDC_REPEAT_COUNT ? std::to_string(record.repeatCount)
                                                : MainCaption(repeatRadio);
  if (!load.takesPlayback) {
    // The prefix only applies in record mode; in any other mode the note is just notTaken.
    const char* why = load.mode == LoadedMode::Record ? "nur für Wiedergabe; " : "";
    name.note = why + std::string(notTaken);
    repeat.note = name.note;
  }

  return {
      baud,
      FrameField("dataBits", kDataBitsLabel, kDataBitsRadios, record.dataBitsCode,
                 DataBitsRadioShown(load.settings.dataBitsCode)),
      FrameField("stopBits", kStopBitsLabel, kStopBitsRadios, record.stopBitsCode,
                 StopBitsRadioShown(load.settings.stopBitsCode)),
      FrameField("parity", kParityLabel, kParityRadios, record.parityCode,
                 ParityRadioShown(load.settings.parityCode)),
      mode,
      name,
      repeat,
  };
}

std::string FieldText(const FieldDescription& field) {
  // Texts with a code are built here and printed as they are; only a text without a code, the file
  // name, is escaped.
  std::string text = field.hasCode ? field.text : PrintableQuoted(field.text, '"');
  if (!field.windowShows.empty()) {
    // The mode's windowShows is a phrase rather than a caption, so only the other fields get quote
    // marks.
    const bool caption = field.key != std::string_view("mode");
    text +=
        "; das Fenster zeigt " + (caption ? "\"" + field.windowShows + "\"" : field.windowShows);
  }
  if (!field.note.empty()) text += " (" + field.note + ")";
  return text;
}

std::vector<std::string> UnknownCodes(const DecodedConfig& record) {
  std::vector<std::string> reasons;
  for (const FieldDescription& field : DescribeRecord(record)) {
    // For example "Parität unbekannt (0x05); das Fenster zeigt ..." with the caption. The name
    // field never has known set to false, so it is never listed.
    if (!field.known) reasons.push_back(field.label + " " + FieldText(field));
  }
  return reasons;
}

}  // namespace slot
