#include "platform/win32/SafeReplace.h"

#include <utility>

#include "platform/win32/SysCalls.h"

namespace platform::sys {
namespace {

constexpr const wchar_t* kTempPrefix = L".ravik1-save-";

std::wstring FolderOf(const std::wstring& full) {
  const auto slash = full.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : full.substr(0, slash + 1);
}

bool IsNoSpace(unsigned long error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

// Removes the temporary files of saves that were ended before their move.
// A save in progress holds its file open, shared with nobody, so its file
// cannot be deleted.
void RemoveLeftovers(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((folder + kTempPrefix + L"*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      DeleteFileW((folder + found.cFileName).c_str());
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

unsigned long SafeReplace::Begin(const std::wstring& target) {
  Abandon();
  m_target = target;
  m_content.clear();
  m_inPlace = false;
  m_exists = false;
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
    m_exists = true;
  } else if (const unsigned long failure = GetLastError(); failure != ERROR_FILE_NOT_FOUND) {
    return failure;
  }

  // Creating the temporary file is also what finds a write-protected
  // medium. Its name matches no slot file.
  const std::wstring folder = FolderOf(target);
  RemoveLeftovers(folder);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::wstring temp = folder + kTempPrefix + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount() + attempt) + L".tmp";
    m_handle = Calls().createNew(temp.c_str());
    if (m_handle != INVALID_HANDLE_VALUE) {
      m_temp = temp;
      return 0;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  const unsigned long failure = GetLastError();
  if (!CanRewriteInPlace(failure)) return failure;
  m_inPlace = true;
  return 0;
}

bool SafeReplace::CanRewriteInPlace(unsigned long error) const {
  return IsNoSpace(error) && m_exists;
}

unsigned long SafeReplace::Write(const void* buffer, WinDword count) {
  if (m_handle == INVALID_HANDLE_VALUE && !m_inPlace) return ERROR_INVALID_HANDLE;
  const char* in = static_cast<const char*>(buffer);
  m_content.append(in, count);
  if (m_inPlace) return 0;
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
      if (!CanRewriteInPlace(failure)) return failure;
      m_inPlace = true;
      return 0;
    }
    done += moved;
  }
  return 0;
}

SafeReplace::Outcome SafeReplace::Commit() {
  if (m_inPlace) return RewriteInPlace(ERROR_DISK_FULL);
  if (m_handle == INVALID_HANDLE_VALUE) return {ERROR_INVALID_HANDLE, false};
  const auto fail = [this](unsigned long failure) {
    Abandon();
    if (CanRewriteInPlace(failure)) return RewriteInPlace(failure);
    return Outcome{failure, false};
  };
  // The bytes reach the medium before the name does.
  if (!Calls().flush(m_handle)) return fail(GetLastError());
  if (!Calls().close(std::exchange(m_handle, INVALID_HANDLE_VALUE))) return fail(GetLastError());
  if (!Calls().replace(m_temp.c_str(), m_target.c_str())) {
    const unsigned long failure = GetLastError();
    Abandon();
    return {failure, false};
  }
  m_temp.clear();
  return {};
}

// One write from the start of the file, then the file cut to the record
// and flushed. Should that fail too, the person hears why the safe way
// failed; the old file is named changed once any byte may be overwritten.
SafeReplace::Outcome SafeReplace::RewriteInPlace(unsigned long whyNotReplaced) {
  m_inPlace = false;
  const HANDLE file = Calls().openWrite(m_target.c_str());
  if (file == INVALID_HANDLE_VALUE) return {whyNotReplaced, false};
  bool touched = false;
  const auto fail = [&] {
    CloseHandle(file);
    return Outcome{whyNotReplaced, touched};
  };
  WinDword done = 0;
  const auto size = static_cast<WinDword>(m_content.size());
  while (done < size) {
    WinDword moved = 0;
    if (!Calls().write(file, m_content.data() + done, size - done, &moved) || moved == 0) {
      return fail();
    }
    touched = true;
    done += moved;
  }
  if (!SetEndOfFile(file)) return fail();
  if (!Calls().flush(file)) return fail();
  if (!Calls().close(file)) return {whyNotReplaced, true};
  return {};
}

void SafeReplace::Abandon() noexcept {
  if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
  m_handle = INVALID_HANDLE_VALUE;
  if (!m_temp.empty()) DeleteFileW(m_temp.c_str());
  m_temp.clear();
}

}  // namespace platform::sys
