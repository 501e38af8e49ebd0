// Saving the window's settings into a configuration slot on the stick,
// and loading a slot back into the window.
#include <string>

#include "config/CodeTables.h"
#include "config/ConfigRecord.h"
#include "config/SlotFile.h"
#include "platform/CodePage.h"
#include "platform/File.h"
#include "records/ControlTables.h"
#include "records/LoadRule.h"
#include "records/SlotMessages.h"
#include "res/resource.h"
#include "ui/Ravik1Dlg.h"
#include "ui/SlotButtons.h"

namespace {

int SlotOfButton(UINT id, bool save) {
  for (const auto& buttons : kSlotButtons) {
    if (static_cast<int>(id) == (save ? buttons.saveId : buttons.loadId)) return buttons.slot;
  }
  return 0;
}

std::string NotCreated(int slot) {
  return SlotNotCreated(ConfigSlotFileName(slot));
}

std::string NotRead(int slot) {
  return SlotNotRead(ConfigSlotFileName(slot));
}

}  // namespace

void CRavik1Dlg::OnSaveButton(UINT id) {
  if (const int slot = SlotOfButton(id, true)) SaveConfigSlot(slot);
}

void CRavik1Dlg::OnLoadButton(UINT id) {
  if (const int slot = SlotOfButton(id, false)) LoadConfigSlot(slot);
}

void CRavik1Dlg::SaveConfigSlot(int slot) {
  // The name field holds at most 12 bytes of the edit's text.
  char name[13];
  GetDlgItem(IDC_PLAYFILE)->GetWindowText(name, sizeof name);
  CString drive;
  GetDlgItemText(IDC_DRIVE, drive);
  const std::string path = ConfigSlotPath(drive, slot);
  if (!DriveIsAsListed(drive)) {
    MessageBox(NotCreated(slot), "Fehler", MB_ICONERROR);
    return;
  }

  try {
    if (!WriteSlotFile(path, EncodeConfigRecord(m_settings, name))) {
      MessageBox(NotCreated(slot), "Fehler", MB_ICONERROR);
    }
  } catch (const CFileException& failure) {
    MessageBox(SlotWriteFailed(ConfigSlotFileName(slot), failure, "speichern"), "Fehler",
               MB_ICONERROR);
  }
}

void CRavik1Dlg::LoadConfigSlot(int slot) {
  CString drive;
  GetDlgItemText(IDC_DRIVE, drive);
  const std::string path = ConfigSlotPath(drive, slot);
  if (!DriveIsAsListed(drive)) {
    MessageBox(NotRead(slot), "Fehler", MB_ICONERROR);
    return;
  }

  SlotReadResult read;
  try {
    read = ReadSlotFile(path);
  } catch (const CFileException& failure) {
    MessageBox(
        SlotReadFailed(ConfigSlotFileName(slot), failure) + "\nDie Einstellungen sind unverändert.",
        "Fehler", MB_ICONERROR);
    return;
  }
  if (read.status == SlotReadStatus::OpenFailed) {
    MessageBox(NotRead(slot), "Fehler", MB_ICONERROR);
    return;
  }
  // A file shorter than a record is no record: ignored without a word.
  if (read.status == SlotReadStatus::TooShort) return;

  const DecodedConfig record = DecodeConfigRecord(read.record);
  const SlotLoad load = LoadSlotRecord(m_settings, record);
  m_settings = load.settings;

  if (load.mode == LoadedMode::Record) {
    SetCheck(IDC_MODE_RECORD, BST_CHECKED);
    SetCheck(IDC_MODE_PLAY, BST_UNCHECKED);
    EnablePlayControls(FALSE);
    EnableBaudRadios(TRUE);
  } else if (load.takesPlayback) {
    GetDlgItem(IDC_PLAYFILE)->SetWindowText(FromCodePage(record.name));
    const bool deviceBaud = load.mode == LoadedMode::PlayDeviceBaud;
    // With the rate set on the logger the window keeps its own.
    SetCheck(IDC_DEVICE_BAUD, deviceBaud ? BST_CHECKED : BST_UNCHECKED);
    EnableBaudRadios(deviceBaud ? FALSE : TRUE);
    SetCheck(IDC_MODE_RECORD, BST_UNCHECKED);
    SetCheck(IDC_MODE_PLAY, BST_CHECKED);
    EnablePlayControls(TRUE);

    const int repeatRadio = RepeatRadioShown(m_settings.repeatCount);
    if (repeatRadio == IDC_REPEAT_COUNT) {
      CString value;
      value.Format("%d", static_cast<int>(m_settings.repeatCount));
      GetDlgItem(IDC_REPEAT_VALUE)->SetWindowText(value);  // runs OnChangeRepeatValue
    }
    Enable(IDC_REPEAT_VALUE, repeatRadio == IDC_REPEAT_COUNT ? TRUE : FALSE);
    CheckRepeatRadio(repeatRadio);
  }
  // Any other mode byte is held as it is; the mode controls stay.

  ShowSettingsInRadioGroups();
}

// Codes outside the tables are held as they are and shown as the start
// value of their group.
void CRavik1Dlg::ShowSettingsInRadioGroups() {
  const auto show = [this](const auto& table, int shownId) {
    for (const auto& row : table)
      SetCheck(row.radioId, row.radioId == shownId ? BST_CHECKED : BST_UNCHECKED);
  };
  show(kBaudRadios, BaudRadioShown(m_settings.baudCode));
  show(kDataBitsRadios, DataBitsRadioShown(m_settings.dataBitsCode));
  show(kStopBitsRadios, StopBitsRadioShown(m_settings.stopBitsCode));
  show(kParityRadios, ParityRadioShown(m_settings.parityCode));
}
