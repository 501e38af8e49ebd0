/*
 * Sets up the main window: its message map, its start state, the system menu entry, the minimized
 * icon and the buttons that close it or open the info and help dialogs. The map is built once,
 * from fixed entries plus one click entry per row of the radio tables and per slot button.
 * OnInitDialog checks the default controls, then sets m_settings and fills the drive list.
 */
#include "ui/Ravik1Dlg.h"

#include <vector>

#include "records/ControlTables.h"
#include "res/resource.h"
#include "ui/AboutDlg.h"
#include "ui/IconPlacement.h"
#include "ui/SlotButtons.h"
#include "ui/TimeFormat.h"

CRavik1Dlg::CRavik1Dlg(CWnd* parent)
    : CDialog(IDD_MAIN, parent), m_hIcon(LoadIconResource(IDR_MAINFRAME)) {}

const MessageMap* CRavik1Dlg::GetMessageMap() const {
  // Built on the first call only and kept, so a row added to a control table gets its click
  // handler here without a new line.
  static const std::vector<MessageEntry> entries = [] {
    using D = CRavik1Dlg;
    std::vector<MessageEntry> map = {
        OnSysCommandMessage(&D::OnSysCommand),
        OnPaintMessage(&D::OnPaint),
        OnQueryDragIconMessage(&D::OnQueryDragIcon),
        OnCommand(IDC_EXIT, &D::OnExit),
        OnCommand(IDOK, &D::OnOkCommand),
        OnCommand(IDC_INFO, &D::OnInfo),
        OnCommand(IDC_NAME_HELP, &D::OnNameHelp),
        OnCommand(IDC_MODE_RECORD, &D::OnModeRecord),
        OnCommand(IDC_MODE_PLAY, &D::OnModePlay),
        OnCommand(IDC_DEVICE_BAUD, &D::OnDeviceBaud),
        OnCommand(IDC_REPEAT_ONCE, &D::OnRepeatOnce),
        OnCommand(IDC_REPEAT_COUNT, &D::OnRepeatCount),
        OnCommand(IDC_REPEAT_ENDLESS, &D::OnRepeatEndless),
        OnNotify(EN_CHANGE, IDC_REPEAT_VALUE, &D::OnChangeRepeatValue),
        OnNotify(CBN_DROPDOWN, IDC_DRIVE, &D::OnDropdownDrive),
    };
    // All radios of one group share a handler, which finds its row again by the id it is given.
    for (const auto& row : kBaudRadios)
      map.push_back(OnNotifyId(BN_CLICKED, row.radioId, &D::OnBaudRadio));
    for (const auto& row : kDataBitsRadios)
      map.push_back(OnNotifyId(BN_CLICKED, row.radioId, &D::OnDataBitsRadio));
    for (const auto& row : kStopBitsRadios)
      map.push_back(OnNotifyId(BN_CLICKED, row.radioId, &D::OnStopBitsRadio));
    for (const auto& row : kParityRadios)
      map.push_back(OnNotifyId(BN_CLICKED, row.radioId, &D::OnParityRadio));
    // Each slot gives two entries; OnSaveButton and OnLoadButton turn the id back into the slot
    // number.
    for (const auto& slot : kSlotButtons) {
      map.push_back(OnNotifyId(BN_CLICKED, slot.saveId, &D::OnSaveButton));
      map.push_back(OnNotifyId(BN_CLICKED, slot.loadId, &D::OnLoadButton));
    }
    return map;
  }();
  // Chained to the dialog's own map, so messages not listed here still reach CDialog.
  static const MessageMap map{CDialog::GetMessageMap(), entries};
  return &map;
}

BOOL CRavik1Dlg::OnInitDialog() {
  CDialog::OnInitDialog();

  if (CMenu* systemMenu = GetSystemMenu(FALSE)) {
    CString about;
    about.LoadString(IDS_ABOUTBOX);
    if (!about.IsEmpty()) {
      systemMenu->AppendMenu(MF_SEPARATOR);
      systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about.c_str());
    }
  }

  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  // Twelve characters fit the 13-byte name buffer SaveConfigSlot reads; the repeat value takes
  // three digits, up to 999, which OnChangeRepeatValue cuts to its maximum.
  Edit(IDC_PLAYFILE).LimitText(12);
  Edit(IDC_REPEAT_VALUE).LimitText(3);
  GetDlgItem(IDC_PLAYFILE)->SetWindowText("PLAYFILE.TXT");
  // Runs OnChangeRepeatValue, which checks "Wert"; "1 mal" is checked below.
  GetDlgItem(IDC_REPEAT_VALUE)->SetWindowText("2");

  SetCheck(IDC_BAUD_9600, BST_CHECKED);
  SetCheck(IDC_STARTBIT_1, BST_CHECKED);
  SetCheck(IDC_DATABITS_8, BST_CHECKED);
  SetCheck(IDC_STOPBITS_1, BST_CHECKED);
  SetCheck(IDC_PARITY_NONE, BST_CHECKED);
  SetCheck(IDC_MODE_RECORD, BST_CHECKED);
  CheckRepeatRadio(IDC_REPEAT_ONCE);
  EnablePlayControls(FALSE);

  // Assigned after the texts are set, so the repeatCount of 2 that OnChangeRepeatValue wrote is
  // replaced by the defaults.
  m_settings = DefaultLoggerSettings();

  FillDriveList();
  return TRUE;
}

void CRavik1Dlg::OnSysCommand(UINT id, LPARAM) {
  // Windows uses the low four bits of a system command id itself, so they are masked off before
  // comparing.
  if ((id & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about;
    about.DoModal();
  } else {
    Default();
  }
}

void CRavik1Dlg::OnPaint() {
  if (!IsIconic()) {
    CDialog::OnPaint();
    return;
  }
  CPaintDC dc(this);
  // Minimized: the icon's background is erased first, then the icon is drawn where IconOrigin puts
  // it for the client size and the system icon size.
  SendMessage(WM_ICONERASEBKGND, dc.GetSafeHdc(), 0);
  CRect client;
  GetClientRect(&client);
  const int x = IconOrigin(client.Width(), GetSystemMetrics(SM_CXICON));
  const int y = IconOrigin(client.Height(), GetSystemMetrics(SM_CYICON));
  dc.DrawIcon(x, y, m_hIcon);
}

HICON CRavik1Dlg::OnQueryDragIcon() {
  return m_hIcon;
}

// "Beenden" ends the window through the dialog's own OK action, not the
// empty override that Enter reaches.
void CRavik1Dlg::OnExit() {
  CDialog::OnOK();
}

void CRavik1Dlg::OnOkCommand() {
  // Goes to the empty OnOK override, so IDOK does nothing.
  OnOK();
}

void CRavik1Dlg::OnInfo() {
  CAboutDlg about;
  about.DoModal();
}

void CRavik1Dlg::OnNameHelp() {
  CTimeFormat rules;
  rules.DoModal();
}
