/*
 * Turns a decoded slot record into the window's settings and picks the radio each settings group
 * shows. LoadSlotRecord starts from the current settings, always takes the frame and mode byte,
 * and lets the mode byte decide whether the rate and repeat count are taken too. The radio helpers
 * look a code up in the tied radio tables and fall back to the default settings' code.
 */
#include "records/LoadRule.h"

#include "records/ControlTables.h"

namespace {

template <typename Table>
int RadioShown(const Table& table, std::uint32_t code, std::uint32_t startCode) {
  const auto* row = FindByCode(table, code);
  if (!row) row = FindByCode(table, startCode);
  // 0 only when the start code is missing from the table as well.
  return row ? row->radioId : 0;
}

}  // namespace

SlotLoad LoadSlotRecord(const LoggerSettings& before, const DecodedConfig& record) {
  SlotLoad load;
  load.settings = before;
  load.settings.dataBitsCode = record.dataBitsCode;
  load.settings.modeCode = record.modeCode;
  load.settings.stopBitsCode = record.stopBitsCode;
  load.settings.parityCode = record.parityCode;
  switch (record.modeCode) {
    case kModeRecord:
      load.mode = LoadedMode::Record;
      load.takesBaud = true;
      break;
    case kModePlay:
      load.mode = LoadedMode::Play;
      load.takesBaud = true;
      load.takesPlayback = true;
      break;
    case kModePlayDeviceBaud:
      load.mode = LoadedMode::PlayDeviceBaud;
      load.takesPlayback = true;
      break;
    // Neither flag is set, so baudCode and repeatCount keep the values from before.
    default:
      load.mode = LoadedMode::Unknown;
      break;
  }
  if (load.takesBaud) load.settings.baudCode = record.baudCode;
  if (load.takesPlayback) load.settings.repeatCount = record.repeatCount;
  return load;
}

int BaudRadioShown(std::uint32_t baudCode) {
  return RadioShown(kBaudRadios, baudCode, DefaultLoggerSettings().baudCode);
}

int DataBitsRadioShown(std::uint32_t code) {
  return RadioShown(kDataBitsRadios, code, DefaultLoggerSettings().dataBitsCode);
}

int StopBitsRadioShown(std::uint32_t code) {
  return RadioShown(kStopBitsRadios, code, DefaultLoggerSettings().stopBitsCode);
}

int ParityRadioShown(std::uint32_t code) {
  return RadioShown(kParityRadios, code, DefaultLoggerSettings().parityCode);
}

int RepeatRadioShown(std::uint32_t repeatCount) {
  if (repeatCount == kRepeatOnce) return IDC_REPEAT_ONCE;
  // Any count from kRepeatEndless upwards shows the endless radio, not only the value itself.
  if (repeatCount >= kRepeatEndless) return IDC_REPEAT_ENDLESS;
  return IDC_REPEAT_COUNT;
}
