// What loading a slot does to the window: which settings a record sets for
// each mode byte, and which radio each group then shows. The window's load
// follows it, and ravik1-slot describes a record by it.
#pragma once

#include <cstdint>

#include "config/ConfigRecord.h"
#include "config/LoggerSettings.h"

enum class LoadedMode { Record, Play, PlayDeviceBaud, Unknown };

struct SlotLoad {
  LoadedMode mode = LoadedMode::Unknown;
  // The window's settings after the load. The frame (data bits, stop bits,
  // parity) and the mode byte are always taken.
  LoggerSettings settings = DefaultLoggerSettings();
  // Record and play take the rate; with the rate set on the logger, or an
  // unknown mode, the window keeps its own.
  bool takesBaud = false;
  // Only the play modes take the name and the repeat count, and set the
  // play controls; an unknown mode leaves the mode controls as they were.
  bool takesPlayback = false;
};

SlotLoad LoadSlotRecord(const LoggerSettings& before, const DecodedConfig& record);

// The radio a group shows for a code: the radio of its row, or for a code
// outside the table the radio of the start value (9600, 8, 1, none).
int BaudRadioShown(std::uint32_t baudCode);
int DataBitsRadioShown(std::uint32_t code);
int StopBitsRadioShown(std::uint32_t code);
int ParityRadioShown(std::uint32_t code);
// Once, endless (255 and above) or "Wert" for any other count.
int RepeatRadioShown(std::uint32_t repeatCount);
