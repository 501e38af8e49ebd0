// The window's controls tied to the settings: each row of kBaudRadios is
// the row of kBaudRates with the radio that chooses it, in the same order
// (codes live in config/, ids in res/); and the controls of play mode.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "config/CodeTables.h"
#include "res/resource.h"

template <typename Row>
struct WithRadio : Row {
  int radioId;
};

template <typename Row, std::size_t N>
constexpr std::array<WithRadio<Row>, N> TieRadios(const std::array<Row, N>& rows,
                                                  const std::array<int, N>& radioIds) {
  std::array<WithRadio<Row>, N> tied{};
  for (std::size_t i = 0; i < N; ++i) tied[i] = WithRadio<Row>{rows[i], radioIds[i]};
  return tied;
}

inline constexpr auto kBaudRadios = TieRadios(
    kBaudRates, {IDC_BAUD_300, IDC_BAUD_600, IDC_BAUD_1200, IDC_BAUD_2400, IDC_BAUD_4800,
                 IDC_BAUD_9600, IDC_BAUD_14400, IDC_BAUD_19200, IDC_BAUD_28800, IDC_BAUD_38400,
                 IDC_BAUD_57600, IDC_BAUD_76800, IDC_BAUD_115200, IDC_BAUD_230400});
inline constexpr auto kDataBitsRadios =
    TieRadios(kDataBits, {IDC_DATABITS_5, IDC_DATABITS_6, IDC_DATABITS_7, IDC_DATABITS_8});
inline constexpr auto kStopBitsRadios = TieRadios(kStopBits, {IDC_STOPBITS_1, IDC_STOPBITS_2});
inline constexpr auto kParityRadios =
    TieRadios(kParity, {IDC_PARITY_NONE, IDC_PARITY_EVEN, IDC_PARITY_ODD});

// The row of a radio table whose radio button is radioId; nullptr when
// there is none.
template <typename Row, std::size_t N>
constexpr const Row* FindByRadioId(const std::array<Row, N>& table, int radioId) {
  for (const Row& row : table) {
    if (row.radioId == radioId) return &row;
  }
  return nullptr;
}

// The controls that only play mode uses; record mode disables them all,
// and the repeat-value edit with them.
inline constexpr std::array<int, 5> kPlayModeControls{
    IDC_PLAYFILE, IDC_REPEAT_ONCE, IDC_REPEAT_COUNT, IDC_REPEAT_ENDLESS, IDC_DEVICE_BAUD};

// The three radios of the repeat choice.
inline constexpr std::array<int, 3> kRepeatRadios{IDC_REPEAT_ONCE, IDC_REPEAT_COUNT,
                                                  IDC_REPEAT_ENDLESS};
