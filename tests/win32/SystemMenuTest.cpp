// What only the Win32 backend has: the real system menu with the About
// entry, and the resources of the program as Windows loads them.
#define RAVIK_WIN32_BESIDE_LAYER
#include "platform/win32/Win32Dialog.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>

#include "platform/DialogHooks.h"
#include "platform/testing/TestSeam.h"
#include "platform/win32/Utf16.h"
#include "res/resource.h"
#include "ui/Ravik1Dlg.h"

namespace {

using platform::win32::Narrow;

// The reference dynamic_cast throws std::bad_cast when the peer is not a Win32Dialog, so these
// tests need the Win32 backend.
HWND WindowOf(CDialog& dialog) {
  return dynamic_cast<platform::win32::Win32Dialog&>(*dialog.Peer()).Window();
}

TEST(SystemMenuTest, EndsWithSeparatorAndTheAboutEntry) {
  CRavik1Dlg window;
  auto driver = platform::seam::Open(window);
  ASSERT_TRUE(driver);
  HMENU menu = GetSystemMenu(WindowOf(window), FALSE);
  ASSERT_NE(menu, nullptr);
  const int count = GetMenuItemCount(menu);
  ASSERT_GE(count, 3);
  // The separator and the About entry are the last two items; at least three items means something
  // comes before them.
  EXPECT_TRUE(GetMenuState(menu, static_cast<UINT>(count - 2), MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_EQ(GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUTBOX));
  std::array<wchar_t, 64> text{};
  // The ampersand in the expected text marks the entry's access key.
  GetMenuStringW(menu, static_cast<UINT>(count - 1), text.data(), static_cast<int>(text.size()),
                 MF_BYPOSITION);
  EXPECT_EQ(Narrow(text.data()), "Inf&o über Ravik 1...");
}

TEST(SystemMenuTest, AboutEntryOpensTheAboutBoxOtherCommandsDoNot) {
  CRavik1Dlg window;
  auto driver = platform::seam::Open(window);
  ASSERT_TRUE(driver);
  // Windows uses the low four bits of a system command itself, so the second command sets them,
  // and it must still open the box.
  for (WPARAM command : {WPARAM{IDM_ABOUTBOX}, WPARAM{IDM_ABOUTBOX | 0xF}}) {
    platform::seam::ModalRun run;
    platform::seam::OnNextModal(
        [](platform::seam::DialogDriver& about) { about.Press(platform::seam::Key::Escape); },
        &run);
    SendMessageW(WindowOf(window), WM_SYSCOMMAND, command, 0);
    EXPECT_EQ(run.templateId, static_cast<UINT>(IDD_ABOUTBOX)) << command;
    EXPECT_TRUE(run.ownerWasDisabled);
    EXPECT_EQ(run.result, IDCANCEL);
  }
  // The hook is process-wide, so clearing it keeps anything this test armed away from the dialogs
  // of later tests.
  platform::g_nextModalHook = nullptr;
  EXPECT_TRUE(driver->IsOpen());
}

TEST(ResourcesTest, IconGroupAndVersionComeFromTheProgram) {
  const HINSTANCE program = GetModuleHandleW(nullptr);
  EXPECT_NE(FindResourceW(program, MAKEINTRESOURCEW(IDR_MAINFRAME), MAKEINTRESOURCEW(14)),
            nullptr);  // RT_GROUP_ICON
  EXPECT_NE(FindResourceW(program, MAKEINTRESOURCEW(IDB_ABOUT), MAKEINTRESOURCEW(2)),
            nullptr);  // RT_BITMAP
  std::array<wchar_t, 64> about{};
  // LoadStringW returns the number of characters copied, so more than zero means the string
  // exists.
  EXPECT_GT(LoadStringW(program, IDS_ABOUTBOX, about.data(), static_cast<int>(about.size())), 0);
  EXPECT_EQ(Narrow(about.data()), "Inf&o über Ravik 1...");

  CRavik1Dlg window;
  auto driver = platform::seam::Open(window);
  ASSERT_TRUE(driver);
  EXPECT_NE(SendMessageW(WindowOf(window), WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageW(WindowOf(window), WM_GETICON, ICON_SMALL, 0), 0);
  EXPECT_NE(SendMessageW(WindowOf(window), WM_QUERYDRAGICON, 0, 0), 0);
}

TEST(GrabTest, SavesTheWindowAsAPng) {
  CRavik1Dlg window;
  auto driver = platform::seam::Open(window);
  ASSERT_TRUE(driver);
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::string path =
      Narrow(folder) + "ravik-grab-" + std::to_string(GetCurrentProcessId()) + ".png";
  ASSERT_TRUE(driver->Grab(path));
  std::ifstream in(path, std::ios::binary);
  std::string head(24, '\0');
  in.read(head.data(), 24);
  in.close();
  DeleteFileW(platform::win32::Widen(path).c_str());
  // A PNG starts with this eight-byte signature, and its IHDR chunk holds width and height as
  // big-endian 32-bit numbers at bytes 16 and 20.
  EXPECT_EQ(head.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  RECT frame;
  GetWindowRect(WindowOf(window), &frame);
  // Bytes are cast to unsigned char before shifting so that values above 0x7F do not sign-extend.
  const auto big = [&](int at) {
    return static_cast<long>((static_cast<unsigned char>(head[at]) << 24) |
                             (static_cast<unsigned char>(head[at + 1]) << 16) |
                             (static_cast<unsigned char>(head[at + 2]) << 8) |
                             static_cast<unsigned char>(head[at + 3]));
  };
  // The image covers the whole window rectangle, frame included.
  EXPECT_EQ(big(16), frame.right - frame.left);
  EXPECT_EQ(big(20), frame.bottom - frame.top);
}

}  // namespace
