// What each backend's test seam gives the shared part (TestSeam.cpp).
#pragma once

#include <memory>

#include "platform/testing/TestSeam.h"

namespace platform::seam::backend {

// Makes the backend ready to show dialogs offscreen.
void Prepare();
// A driver of a dialog that is up.
std::unique_ptr<DialogDriver> DriverOf(CDialog& dialog);
// Whether the window that owns dialog is disabled while dialog is up.
bool OwnerIsDisabled(CDialog& dialog);

}  // namespace platform::seam::backend
