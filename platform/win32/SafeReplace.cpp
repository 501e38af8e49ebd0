#include "platform/win32/SafeReplace.h"

#include <utility>

#include "platform/win32/SysCalls.h"

namespace platform::sys {
namespace {

std::wstring FolderOf(const std::wstring& full) {
  const auto slash = full.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : full.substr(0, slash + 1);
}

}  // namespace

unsigned long SafeReplace::Begin(const std::wstring& target) {
  Abandon();
  m_target = target;
  // An existing file must be one the save could open itself.
  const WinDword attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
      return ERROR_ACCESS_DENIED;
    }
    const HANDLE existing = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(existing);
  } else if (const unsigned long failure = GetLastError(); failure != ERROR_FILE_NOT_FOUND) {
    return failure;
  }

  // Creating the temporary file is also what finds a write-protected
  // medium. Its name matches no slot file.
  const std::wstring folder = FolderOf(target);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::wstring temp = folder + L".ravik1-save-" + std::to_wstring(GetCurrentProcessId()) +
                              L"-" + std::to_wstring(GetTickCount() + attempt) + L".tmp";
    m_handle = Calls().createNew(temp.c_str());
    if (m_handle != INVALID_HANDLE_VALUE) {
      m_temp = temp;
      return 0;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return GetLastError();
}

unsigned long SafeReplace::Write(const void* buffer, WinDword count) {
  if (m_handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  const char* in = static_cast<const char*>(buffer);
  WinDword done = 0;
  while (done < count) {
    WinDword moved = 0;
    unsigned long failure = 0;
    if (!Calls().write(m_handle, in + done, count - done, &moved)) {
      failure = GetLastError();
    } else if (moved == 0) {
      // A write that moves nothing would loop for ever: the medium has
      // stopped taking data.
      failure = ERROR_IO_DEVICE;
    }
    if (failure != 0) {
      Abandon();
      return failure;
    }
    done += moved;
  }
  return 0;
}

unsigned long SafeReplace::Commit() {
  if (m_handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  const auto fail = [this](unsigned long failure) {
    Abandon();
    return failure;
  };
  // The bytes reach the medium before the name does.
  if (!Calls().flush(m_handle)) return fail(GetLastError());
  if (!Calls().close(std::exchange(m_handle, INVALID_HANDLE_VALUE))) return fail(GetLastError());
  if (!Calls().replace(m_temp.c_str(), m_target.c_str())) return fail(GetLastError());
  m_temp.clear();
  return 0;
}

void SafeReplace::Abandon() noexcept {
  if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
  m_handle = INVALID_HANDLE_VALUE;
  if (!m_temp.empty()) DeleteFileW(m_temp.c_str());
  m_temp.clear();
}

}  // namespace platform::sys
