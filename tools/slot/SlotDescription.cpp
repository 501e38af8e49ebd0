#include "tools/slot/SlotDescription.h"

#include "config/CodeTables.h"
#include "platform/CodePage.h"
#include "res/resource.h"
#include "tools/slot/Captions.h"
#include "tools/slot/Text.h"
#include "ui/ControlTables.h"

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

std::string Unknown(std::uint32_t code, int digits) {
  return "unbekannt (" + HexCode(code, digits) + ")";
}

// A frame code: the caption of its radio, or for a code outside the table
// the caption of the radio the window checks in its place.
template <typename Table>
FieldDescription FrameField(const char* key, const char* label, const Table& table,
                            std::uint8_t code, int fallbackRadio) {
  FieldDescription field{key, label};
  field.code = code;
  if (const auto* row = FindByCode(table, code)) {
    field.text = MainCaption(row->radioId);
  } else {
    field.known = false;
    field.text = Unknown(code, 2);
    field.windowShows = MainCaption(fallbackRadio);
  }
  return field;
}

}  // namespace

std::vector<FieldDescription> DescribeRecord(const DecodedConfig& record) {
  const bool recordMode = record.modeCode == kModeRecord;
  const bool play = record.modeCode == kModePlay || record.modeCode == kModePlayDeviceBaud;
  // What loading the slot leaves out, as the window does it.
  const char* notTaken = "das Fenster übernimmt dies beim Laden nicht";

  FieldDescription baud{"baud", kBaudLabel};
  baud.code = record.baudCode;
  if (const BaudRate* rate = FindByCode(kBaudRates, record.baudCode)) {
    baud.text = rate->caption;
  } else {
    baud.known = false;
    baud.text = Unknown(record.baudCode, 4);
    // Only a code the window takes makes it fall back to 9600.
    if (recordMode || record.modeCode == kModePlay) baud.windowShows = MainCaption(IDC_BAUD_9600);
  }
  if (record.modeCode == kModePlayDeviceBaud) {
    baud.note = "die Baudrate wird am Ravik 1 eingestellt; " + std::string(notTaken);
  } else if (!recordMode && !play) {
    baud.note = notTaken;
  }

  FieldDescription mode{"mode", kModeLabel};
  mode.code = record.modeCode;
  if (recordMode) {
    mode.text = MainCaption(IDC_MODE_RECORD);
  } else if (record.modeCode == kModePlay) {
    mode.text = WithoutFieldColon(MainCaption(IDC_MODE_PLAY));
  } else if (record.modeCode == kModePlayDeviceBaud) {
    mode.text = WithoutFieldColon(MainCaption(IDC_MODE_PLAY)) + ", " + MainCaption(IDC_DEVICE_BAUD);
  } else {
    mode.known = false;
    mode.text = Unknown(record.modeCode, 2);
    mode.windowShows = "den Betriebsmodus von vorher";
  }

  FieldDescription name{"name", kNameLabel};
  name.hasCode = false;
  name.text = FromCodePage(record.name);
  FieldDescription repeat{"repeat", kRepeatLabel};
  repeat.code = record.repeatCount;
  if (record.repeatCount == kRepeatOnce) {
    repeat.text = MainCaption(IDC_REPEAT_ONCE);
  } else if (record.repeatCount == kRepeatEndless) {
    repeat.text = MainCaption(IDC_REPEAT_ENDLESS);
  } else {
    repeat.text = std::to_string(record.repeatCount);
  }
  if (!play) {
    const char* why = recordMode ? "nur für Wiedergabe; " : "";
    name.note = why + std::string(notTaken);
    repeat.note = name.note;
  }

  return {
      baud,
      FrameField("dataBits", kDataBitsLabel, kDataBitsRadios, record.dataBitsCode, IDC_DATABITS_8),
      FrameField("stopBits", kStopBitsLabel, kStopBitsRadios, record.stopBitsCode, IDC_STOPBITS_1),
      FrameField("parity", kParityLabel, kParityRadios, record.parityCode, IDC_PARITY_NONE),
      mode,
      name,
      repeat,
  };
}

std::string FieldText(const FieldDescription& field) {
  std::string text = field.hasCode ? field.text : PrintableQuoted(field.text, '"');
  if (!field.windowShows.empty()) {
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
    if (!field.known) reasons.push_back(field.label + " " + FieldText(field));
  }
  return reasons;
}

}  // namespace slot
