// The setting controls: each click writes one field of the settings at
// once, and the mode keeps the dependent controls enabled or disabled.
#include "records/ControlTables.h"
#include "res/resource.h"
#include "ui/Ravik1Dlg.h"

void CRavik1Dlg::EnableBaudRadios(BOOL enable) {
  for (const auto& baud : kBaudRadios) Enable(baud.radioId, enable);
}

// The repeat-value edit follows the repeat radios, so enabling leaves it
// as it is; disabling takes it too.
void CRavik1Dlg::EnablePlayControls(BOOL enable) {
  if (!enable) Enable(IDC_REPEAT_VALUE, FALSE);
  for (const int id : kPlayModeControls) Enable(id, enable);
}

// Code that checks a repeat radio itself unchecks the other two.
void CRavik1Dlg::CheckRepeatRadio(int checkedId) {
  for (const int id : kRepeatRadios) SetCheck(id, id == checkedId ? BST_CHECKED : BST_UNCHECKED);
}

void CRavik1Dlg::OnBaudRadio(UINT id) {
  if (const auto* baud = FindByRadioId(kBaudRadios, static_cast<int>(id))) {
    m_settings.baudCode = baud->code;
  }
}

void CRavik1Dlg::OnDataBitsRadio(UINT id) {
  if (const auto* choice = FindByRadioId(kDataBitsRadios, static_cast<int>(id))) {
    m_settings.dataBitsCode = choice->code;
  }
}

void CRavik1Dlg::OnStopBitsRadio(UINT id) {
  if (const auto* choice = FindByRadioId(kStopBitsRadios, static_cast<int>(id))) {
    m_settings.stopBitsCode = choice->code;
  }
}

void CRavik1Dlg::OnParityRadio(UINT id) {
  if (const auto* choice = FindByRadioId(kParityRadios, static_cast<int>(id))) {
    m_settings.parityCode = choice->code;
  }
}

void CRavik1Dlg::OnModeRecord() {
  EnablePlayControls(FALSE);
  m_settings.modeCode = kModeRecord;
  EnableBaudRadios(TRUE);
}

void CRavik1Dlg::OnModePlay() {
  EnablePlayControls(TRUE);
  OnDeviceBaud();
}

void CRavik1Dlg::OnDeviceBaud() {
  const bool deviceBaud = Button(IDC_DEVICE_BAUD).GetCheck() == BST_CHECKED;
  m_settings.modeCode = deviceBaud ? kModePlayDeviceBaud : kModePlay;
  // The logger sets the rate itself; baudCode keeps the last one chosen.
  EnableBaudRadios(deviceBaud ? FALSE : TRUE);
}

void CRavik1Dlg::OnRepeatOnce() {
  Enable(IDC_REPEAT_VALUE, FALSE);
  m_settings.repeatCount = kRepeatOnce;
}

void CRavik1Dlg::OnRepeatCount() {
  Enable(IDC_REPEAT_VALUE, TRUE);
  m_settings.repeatCount = static_cast<std::uint32_t>(GetDlgItemInt(IDC_REPEAT_VALUE));
}

void CRavik1Dlg::OnRepeatEndless() {
  Enable(IDC_REPEAT_VALUE, FALSE);
  m_settings.repeatCount = kRepeatEndless;
}

// Runs on every change of the text, the program's own included, and once
// more, nested, when it replaces a value out of range by "254".
void CRavik1Dlg::OnChangeRepeatValue() {
  const int value = GetDlgItemInt(IDC_REPEAT_VALUE);
  m_settings.repeatCount = static_cast<std::uint32_t>(value);
  if (static_cast<std::uint32_t>(value) > kRepeatMaxValue) {
    m_settings.repeatCount = kRepeatMaxValue;
    CString text;
    text.Format("%d", static_cast<int>(kRepeatMaxValue));
    GetDlgItem(IDC_REPEAT_VALUE)->SetWindowText(text);
  }
  CheckRepeatRadio(IDC_REPEAT_COUNT);
}
