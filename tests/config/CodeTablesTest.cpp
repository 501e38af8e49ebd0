#include "config/CodeTables.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string_view>

// The lookups must work where the window needs a constant.
static_assert(FindByCode(kBaudRates, 96)->rate == 9600);
static_assert(FindByCode(kDataBits, 1) == nullptr);

// The rows written out again from the logger's code list, so that a slip in
// the one table shows up here.
TEST(CodeTables, BaudRowsMatchTheLoggersCodes) {
  struct Row {
    std::uint32_t rate;
    std::string_view caption;
  };
  const Row expected[] = {
      {300, "300"},        {600, "600"},
      {1200, "1200"},      {2400, "2400"},
      {4800, "4800"},      {9600, "9600"},
      {14400, "14.400"},   {19200, "19.200"},
      {28800, "28.800"},   {38400, "38.400"},
      {57600, "57.600"},   {76800, "76.800"},
      {115200, "115.200"}, {230400, "(230.400 *)"},
  };
  ASSERT_EQ(kBaudRates.size(), std::size(expected));
  for (std::size_t i = 0; i < kBaudRates.size(); ++i) {
    SCOPED_TRACE(expected[i].rate);
    EXPECT_EQ(kBaudRates[i].rate, expected[i].rate);
    EXPECT_EQ(kBaudRates[i].code, expected[i].rate / 100);
    EXPECT_EQ(kBaudRates[i].caption, expected[i].caption);
  }
}

TEST(CodeTables, FrameRowsMatchTheLoggersCodes) {
  auto check = [](const char* what, const auto& table,
                  std::initializer_list<FrameChoice> expected) {
    SCOPED_TRACE(what);
    ASSERT_EQ(table.size(), expected.size());
    const FrameChoice* row = table.data();
    for (const FrameChoice& e : expected) {
      SCOPED_TRACE(e.value);
      EXPECT_EQ(row->value, e.value);
      EXPECT_EQ(row->code, e.code);
      ++row;
    }
  };
  check("data bits", kDataBits, {{5, 0}, {6, 2}, {7, 4}, {8, 6}});
  check("stop bits", kStopBits, {{1, 0}, {2, 8}});
  check("parity", kParity, {{kParityNone, 0x00}, {kParityEven, 0x20}, {kParityOdd, 0x30}});
  EXPECT_EQ(kModeRecord, 3);
  EXPECT_EQ(kModePlay, 4);
  EXPECT_EQ(kModePlayDeviceBaud, 0x44);
  EXPECT_EQ(kRepeatOnce, 1u);
  EXPECT_EQ(kRepeatEndless, 255u);
  EXPECT_EQ(kRepeatMaxValue, 254u);
}

// Every row is found by its code; a code outside the table by none.
TEST(CodeTables, CodeLookupFindsEachRowAndNothingElse) {
  auto checkTable = [](const auto& table) {
    for (const auto& row : table) {
      SCOPED_TRACE(row.code);
      EXPECT_EQ(FindByCode(table, row.code), &row);
    }
  };
  checkTable(kBaudRates);
  checkTable(kDataBits);
  checkTable(kStopBits);
  checkTable(kParity);

  // Codes a loaded file may bring; a wider code must not match by its low bits.
  EXPECT_EQ(FindByCode(kBaudRates, 0), nullptr);
  EXPECT_EQ(FindByCode(kBaudRates, 0xFFFF), nullptr);
  EXPECT_EQ(FindByCode(kBaudRates, 0x10060), nullptr);
  EXPECT_EQ(FindByCode(kDataBits, 1), nullptr);
  EXPECT_EQ(FindByCode(kDataBits, 0x106), nullptr);
  EXPECT_EQ(FindByCode(kStopBits, 0xFF), nullptr);
  EXPECT_EQ(FindByCode(kParity, 0x10), nullptr);
}
