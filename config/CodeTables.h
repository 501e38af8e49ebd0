// The codes of the logger's settings. This is the one place they live: the
// window (whose radio buttons ui/ControlTables.h ties to these rows),
// loading a slot and the tests all read these tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct BaudRate {
  std::uint32_t rate;   // bit/s
  std::uint32_t code;   // rate / 100, as stored in LoggerSettings::baudCode
  const char* caption;  // the text of the radio that chooses it
};

// In the order the window handles its fourteen baud radios.
inline constexpr std::array<BaudRate, 14> kBaudRates{{
    {300, 3, "300"},
    {600, 6, "600"},
    {1200, 12, "1200"},
    {2400, 24, "2400"},
    {4800, 48, "4800"},
    {9600, 96, "9600"},
    {14400, 144, "14.400"},
    {19200, 192, "19.200"},
    {28800, 288, "28.800"},
    {38400, 384, "38.400"},
    {57600, 576, "57.600"},
    {76800, 768, "76.800"},
    {115200, 1152, "115.200"},
    {230400, 2304, "(230.400 *)"},
}};

// One choice of the data bits, stop bits or parity groups.
struct FrameChoice {
  int value;  // data bits, stop bits, or parity 0 none / 1 even / 2 odd
  std::uint8_t code;
};

// The codes are bit fields that never overlap: data bits in bits 1-2,
// stop bits in bit 3, parity in bits 4-5. A slot file still stores each
// in a byte of its own.
inline constexpr std::array<FrameChoice, 4> kDataBits{{
    {5, 0},
    {6, 2},
    {7, 4},
    {8, 6},
}};

inline constexpr std::array<FrameChoice, 2> kStopBits{{
    {1, 0},
    {2, 8},
}};

inline constexpr int kParityNone = 0;
inline constexpr int kParityEven = 1;
inline constexpr int kParityOdd = 2;
inline constexpr std::array<FrameChoice, 3> kParity{{
    {kParityNone, 0x00},
    {kParityEven, 0x20},
    {kParityOdd, 0x30},
}};

// Operating modes. Play with the baud rate set on the logger is the play
// code with bit 6 added.
inline constexpr std::uint8_t kModeRecord = 3;
inline constexpr std::uint8_t kModePlay = 4;
inline constexpr std::uint8_t kModePlayDeviceBaud = 68;

// Repeat counts of the play modes; a typed value is capped at
// kRepeatMaxValue so that it never reads as endless.
inline constexpr std::uint32_t kRepeatOnce = 1;
inline constexpr std::uint32_t kRepeatEndless = 255;
inline constexpr std::uint32_t kRepeatMaxValue = 254;

// The row of a table whose code is code; nullptr when there is none, as for
// a code that a loaded file brings from outside the table. The code is
// taken whole, so a wider value never matches a row by its low bits.
template <typename Row, std::size_t N>
constexpr const Row* FindByCode(const std::array<Row, N>& table, std::uint32_t code) {
  for (const Row& row : table) {
    if (row.code == code) return &row;
  }
  return nullptr;
}
