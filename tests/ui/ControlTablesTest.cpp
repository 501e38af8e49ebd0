#include "records/ControlTables.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <iterator>

// The lookups must work where the window needs a constant.
static_assert(FindByCode(kBaudRadios, 96)->radioId == 1057);
static_assert(FindByRadioId(kParityRadios, 1076)->code == 0x20);

// The radio of each row written out again from the dialog template, so that
// a slip in the tables or in resource.h shows up here.
TEST(ControlTables, EachRowHasItsRadio) {
  const int baudIds[] = {1050, 1053, 1054, 1055, 1056, 1057, 1058,
                         1059, 1060, 1061, 1062, 1063, 1064, 1065};
  ASSERT_EQ(kBaudRadios.size(), std::size(baudIds));
  for (std::size_t i = 0; i < kBaudRadios.size(); ++i) {
    SCOPED_TRACE(kBaudRates[i].rate);
    EXPECT_EQ(kBaudRadios[i].radioId, baudIds[i]);
    EXPECT_EQ(kBaudRadios[i].code, kBaudRates[i].code);
  }
  EXPECT_EQ(FindByRadioId(kBaudRadios, 1051), nullptr);
  EXPECT_EQ(FindByRadioId(kBaudRadios, 1052), nullptr);

  auto check = [](const char* what, const auto& radios, const auto& rows,
                  std::initializer_list<int> ids) {
    SCOPED_TRACE(what);
    ASSERT_EQ(radios.size(), ids.size());
    const int* id = ids.begin();
    for (std::size_t i = 0; i < radios.size(); ++i, ++id) {
      SCOPED_TRACE(rows[i].value);
      EXPECT_EQ(radios[i].radioId, *id);
      EXPECT_EQ(radios[i].value, rows[i].value);
      EXPECT_EQ(radios[i].code, rows[i].code);
    }
  };
  check("data bits", kDataBitsRadios, kDataBits, {1066, 1067, 1068, 1069});
  check("stop bits", kStopBitsRadios, kStopBits, {1042, 1043});
  check("parity", kParityRadios, kParity, {1075, 1076, 1077});
}

// Every row is found by its radio and by its code; anything else by neither.
TEST(ControlTables, LookupsFindEachRowAndNothingElse) {
  auto checkTable = [](const auto& table) {
    for (const auto& row : table) {
      SCOPED_TRACE(row.radioId);
      EXPECT_EQ(FindByRadioId(table, row.radioId), &row);
      EXPECT_EQ(FindByCode(table, row.code), &row);
    }
    EXPECT_EQ(FindByRadioId(table, -1), nullptr);  // IDC_STATIC
    EXPECT_EQ(FindByRadioId(table, 0), nullptr);
  };
  checkTable(kBaudRadios);
  checkTable(kDataBitsRadios);
  checkTable(kStopBitsRadios);
  checkTable(kParityRadios);
  // Radio ids of another group are not rows of this one.
  EXPECT_EQ(FindByRadioId(kDataBitsRadios, 1057), nullptr);
  EXPECT_EQ(FindByRadioId(kBaudRadios, 1066), nullptr);
}
