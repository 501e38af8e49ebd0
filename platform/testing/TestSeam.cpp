// The parts of the test seam that are the same over every backend.
#include "platform/DialogHooks.h"
#include "platform/testing/SeamBackend.h"

namespace platform::seam {

MessageBoxRecorder::MessageBoxRecorder() {
  // The hook keeps this recorder's address; a later recorder replaces it, and either destructor
  // empties the hook.
  platform::g_messageBoxHook = [this](const std::string& text, const std::string& caption,
                                      UINT style) {
    m_calls.push_back({text, caption, style});
  };
}

MessageBoxRecorder::~MessageBoxRecorder() {
  platform::g_messageBoxHook = nullptr;
}

void OnNextModal(std::function<void(DialogDriver&)> script, ModalRun* report) {
  backend::Prepare();
  platform::g_nextModalHook = [script = std::move(script), report](CDialog& dialog) {
    const std::unique_ptr<DialogDriver> driver = backend::DriverOf(dialog);
    if (report) {
      // Template and owner state are read before the script runs, while the dialog is surely up.
      report->templateId = dialog.Template().id;
      report->ownerWasDisabled = backend::OwnerIsDisabled(dialog);
    }
    script(*driver);
    if (report) {
      // A missing result counts as left open, and result is then -1.
      report->leftOpen = !dialog.Result().has_value();
      report->result = dialog.Result().value_or(-1);
    }
  };
}

}  // namespace platform::seam
