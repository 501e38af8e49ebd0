// The drive box: the machine's local drives, bare at start-up and with
// their volume labels each time the list opens. Each fill asks one
// snapshot of the drives about all 26 letters.
#include <string>

#include "platform/CodePage.h"
#include "platform/Drives.h"
#include "res/resource.h"
#include "ui/Ravik1Dlg.h"

namespace {

// Letters without a drive and network drives are not offered.
bool IsOffered(const DriveSnapshot& drives, const char* root) {
  const UINT type = drives.GetDriveTypeA(root);
  return type != DRIVE_NO_ROOT_DIR && type != DRIVE_REMOTE;
}

}  // namespace

void CRavik1Dlg::FillDriveList() {
  const DriveSnapshot drives;
  CComboBox& box = Combo(IDC_DRIVE);
  box.ResetContent();
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const char root[] = {letter, ':', '\0'};
    if (!IsOffered(drives, root)) continue;
    const int index = box.AddString(root);
    box.SetItemToolTip(index, drives.QueryMountPoint(root));
  }
  box.SetCurSel(0);
}

void CRavik1Dlg::OnDropdownDrive() {
  const DriveSnapshot drives;
  CComboBox& box = Combo(IDC_DRIVE);
  box.ResetContent();
  m_listedDrives.clear();
  size_t longestLabel = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const char root[] = {letter, ':', '\0'};
    if (!IsOffered(drives, root)) continue;
    const std::string label = drives.QueryVolumeLabel(root);  // empty when it cannot be read
    if (label.size() > longestLabel) longestLabel = label.size();
    const std::string entry = std::string(root) + " " + FromCodePage(label);
    const int index = box.AddString(entry);
    box.SetItemToolTip(index, drives.QueryMountPoint(root));
    m_listedDrives.push_back({entry, root, label});
  }
  box.SetWindowPos(nullptr, 0, 0, 89, 500, SWP_NOMOVE);
  // Ten pixels for each byte of the longest label, not of the longest entry.
  box.SetDroppedWidth(static_cast<int>(10 * longestLabel));
  box.SetCurSel(0);
}

// A stick picked from the opened list as "D: LOGGER" may have been pulled
// since, and D: given to another stick: an entry of the list reaches only
// a volume that still carries its label, in any case, as Windows compares
// labels. A typed text ("E:", "E:\DATEN") names the letter alone.
bool CRavik1Dlg::DriveIsAsListed(const CString& driveText) const {
  for (const ListedDrive& listed : m_listedDrives) {
    if (listed.text != driveText.str()) continue;
    const DriveSnapshot drives;
    return IsOffered(drives, listed.root.c_str()) &&
           IsSameVolumeLabel(listed.label, drives.QueryVolumeLabel(listed.root.c_str()));
  }
  return true;
}
