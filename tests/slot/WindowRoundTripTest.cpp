// The window and the tool read each other's slot files: what one writes,
// the other shows and saves again byte for byte.
#include <gmock/gmock.h>

#include "SlotToolFixture.h"
#include "config/CodeTables.h"

namespace uitest {
namespace {

using slottest::RunTool;
using ::testing::HasSubstr;

using WindowAndToolTest = MainWindowTest;

// Each choice is written by the tool to slot 1, loaded by a fresh window and saved to slot 2; the
// two files must match byte for byte.
TEST_F(WindowAndToolTest, WhatTheToolWritesTheWindowLoadsAndSavesUnchanged) {
  // The choices are the tool's defaults, the worked play record, a mix of edge values (5 data
  // bits, odd parity, an eight-letter name, endless) and an empty file name with 254 repeats.
  const std::vector<std::vector<std::string>> choices = {
      {},
      {"--baud", "115200", "--mode", "play", "--file", "LOG.TXT", "--repeat", "5"},
      {"--baud", "230400", "--data", "5", "--stop", "2", "--parity", "odd", "--mode",
       "play-device-baud", "--file", "ABCDEFGH.TXT", "--repeat", "endless"},
      {"--baud", "300", "--mode", "play", "--file", "", "--repeat", "254"},
  };
  for (const auto& options : choices) {
    SCOPED_TRACE(::testing::PrintToString(options));
    // "D: STICK" names the drive with its label, which the fixture gives D: as "STICK".
    std::vector<std::string> args = {"write", "D: STICK", "--slot", "1"};
    args.insert(args.end(), options.begin(), options.end());
    ASSERT_EQ(RunTool(args).status, 0);
    const Bytes written = ReadFile(Slot('D', 1));

    Open();  // a fresh window: mode 68 keeps the window's own rate
    // Only the third choice asks for 230400, and the window's own rate is set to it so the saved
    // bytes can match.
    if (options.size() > 1 && options[1] == "230400") driver->Click(IDC_BAUD_230400);
    driver->Click(IDC_LOAD_CONFIG1);
    driver->Click(IDC_SAVE_CONFIG2);
    EXPECT_EQ(ReadFile(Slot('D', 2)), written);
    // Loading and saving must go through with no call recorded on boxes.
    EXPECT_TRUE(boxes.Calls().empty());
  }
}

TEST_F(WindowAndToolTest, WhatTheWindowSavesTheToolShowsAsTheWindowDoes) {
  PutWindowInPlay();
  driver->Click(IDC_PARITY_EVEN);
  driver->Click(IDC_STOPBITS_2);
  driver->Click(IDC_SAVE_CONFIG1);
  const slottest::RunResult shown = RunTool({"show", "D:"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  // Each value is compared with the text of the window's own control, so the tool must word it as
  // the window does.
  EXPECT_THAT(shown.out, HasSubstr("  Baudrate (bit/s)       : " + Text(IDC_BAUD_115200) +
                                   "\n"
                                   "  Daten-Bits             : 8\n"
                                   "  Stopp-Bit(s)           : " +
                                   Text(IDC_STOPBITS_2) +
                                   "\n"
                                   "  Parität                : " +
                                   Text(IDC_PARITY_EVEN) +
                                   "\n"
                                   "  Betriebsmodus          : Wiedergabe (Play)\n"
                                   "  Wiedergabedatei        : \"" +
                                   Text(IDC_PLAYFILE) +
                                   "\"\n"
                                   "  Anzahl der Wiedergaben : " +
                                   Text(IDC_REPEAT_VALUE) + "\n"));

  // The same choices given to the tool give the window's bytes.
  ASSERT_EQ(RunTool({"write", "D:", "--slot", "3", "--baud", "115200", "--parity", "even", "--stop",
                     "2", "--mode", "play", "--file", "LOG.TXT", "--repeat", "5"})
                .status,
            0);
  // Slot 3 comes from the tool and slot 1 from the window, so equal bytes show that both encode
  // these choices alike.
  EXPECT_EQ(ReadFile(Slot('D', 3)), ReadFile(Slot('D', 1)));
}

}  // namespace
}  // namespace uitest
