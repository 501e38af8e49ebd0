/*
 * Keeps the most recently constructed CWinApp for AfxGetApp, with default startup, exit and help,
 * and routes ID_HELP to OnHelp ahead of CCmdTarget's map.
 */
#include "platform/WinApp.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp() {
  g_app = this;
}
CWinApp::~CWinApp() {
  // Clears the slot only if no later application has taken it.
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() {
  return TRUE;
}
int CWinApp::ExitInstance() {
  return 0;
}
void CWinApp::OnHelp() {}

const MessageMap* CWinApp::GetMessageMap() const {
  static const MessageEntry entries[] = {OnCommand(ID_HELP, &CWinApp::OnHelp)};
  static const MessageMap map{CCmdTarget::GetMessageMap(), entries};
  return &map;
}

CWinApp* AfxGetApp() {
  return g_app;
}
