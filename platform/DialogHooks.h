// Where a test takes the place of the person: message boxes go to the
// message box hook instead of the screen, and the next modal dialog runs
// the modal hook once it is up. The program sets neither.
#pragma once

#include <functional>
#include <string>

#include "platform/Types.h"

class CDialog;

namespace platform {

using MessageBoxHook =
    std::function<void(const std::string& text, const std::string& caption, UINT type)>;
inline MessageBoxHook g_messageBoxHook;

// Taken (and so cleared) by the next DoModal.
using ModalHook = std::function<void(CDialog&)>;
inline ModalHook g_nextModalHook;

}  // namespace platform
