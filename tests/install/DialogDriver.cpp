// Answers a dialog of another program, as a person would, for the
// installer's proof under Wine: waits for a visible window that shows
// TEXT (its title or any control's text), prints its texts, and presses
// the button with the id BUTTON (1 for OK or Weiter, 2 for Abbrechen, 4
// for Wiederholen) by the command the button would send, once it is
// enabled; BUTTON 0 only waits for the window.
//   dialog_driver.exe TEXT BUTTON [SECONDS]
// Exit code 0 when pressed, 1 when no such window came within SECONDS (30).
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

struct Search {
  const wchar_t* text;
  bool found = false;
  std::wstring texts;
};

std::wstring TextOf(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1023);
  return text;
}

BOOL CALLBACK VisitChild(HWND child, LPARAM context) {
  auto* search = reinterpret_cast<Search*>(context);
  if (!IsWindowVisible(child)) return TRUE;
  const std::wstring text = TextOf(child);
  if (text.empty()) return TRUE;
  if (text.find(search->text) != std::wstring::npos) search->found = true;
  search->texts += L"  [" + std::to_wstring(GetDlgCtrlID(child)) + L"] " + text + L"\n";
  return TRUE;
}

struct Match {
  const wchar_t* text;
  HWND window = nullptr;
  std::wstring texts;
};

BOOL CALLBACK VisitTop(HWND window, LPARAM context) {
  auto* match = reinterpret_cast<Match*>(context);
  if (!IsWindowVisible(window)) return TRUE;
  Search search{match->text, false, {}};
  search.found = TextOf(window).find(match->text) != std::wstring::npos;
  EnumChildWindows(window, VisitChild, reinterpret_cast<LPARAM>(&search));
  if (!search.found) return TRUE;
  match->window = window;
  match->texts = TextOf(window) + L"\n" + search.texts;
  return FALSE;
}

void PrintUtf8(const std::wstring& text) {
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes.data(), length, nullptr, nullptr);
  std::fputs(bytes.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: dialog_driver.exe TEXT BUTTON [SECONDS]\n");
    return 2;
  }
  const int button = _wtoi(argv[2]);
  const int seconds = argc > 3 ? _wtoi(argv[3]) : 30;
  for (int attempt = 0; attempt < seconds * 10; ++attempt) {
    Match match{argv[1], nullptr, {}};
    EnumWindows(VisitTop, reinterpret_cast<LPARAM>(&match));
    if (match.window && button == 0) {
      PrintUtf8(match.texts);
      return 0;
    }
    if (!match.window) {
      Sleep(100);
      continue;
    }
    // A window without that button (Escape's IDCANCEL of a dialog) takes
    // the command as a key would send it; a disabled button is waited for.
    HWND control = GetDlgItem(match.window, button);
    if (!control || IsWindowEnabled(control)) {
      PrintUtf8(match.texts);
      PostMessageW(match.window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                   reinterpret_cast<LPARAM>(control));
      return 0;
    }
    Sleep(100);
  }
  std::fprintf(stderr, "dialog_driver: no window with that text and an enabled button %d\n",
               button);
  return 1;
}
