#include "platform/win32/SafeReplace.h"

#include <cstring>
#include <utility>

#include "platform/win32/SysCalls.h"

namespace platform::sys {
namespace {

constexpr const wchar_t* kTempPrefix = L".ravik1-save-";
// What a save writes: a slot's record. A temporary file holds it or, when
// its save was ended before the write, nothing.
constexpr unsigned long long kSavedBytes = 19;

// Whether name is one a save makes for its temporary file: the prefix, the
// process and tick numbers, ".tmp". The search pattern also matches short
// names and any tail, which a person's file may have.
bool IsTempName(const std::wstring& name) {
  const std::wstring prefix = kTempPrefix, suffix = L".tmp";
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  const std::wstring middle =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const auto dash = middle.find(L'-');
  if (dash == 0 || dash == std::wstring::npos || dash + 1 == middle.size()) return false;
  for (std::size_t i = 0; i < middle.size(); ++i) {
    if (i != dash && (middle[i] < L'0' || middle[i] > L'9')) return false;
  }
  return true;
}

std::wstring FolderOf(const std::wstring& full) {
  const auto slash = full.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : full.substr(0, slash + 1);
}

bool IsNoSpace(unsigned long error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ||
         error == ERROR_DISK_QUOTA_EXCEEDED;
}

// Failures of a write that the medium refused before taking any byte.
bool RefusedWhole(unsigned long error) {
  return IsNoSpace(error) || error == ERROR_WRITE_PROTECT || error == ERROR_ACCESS_DENIED;
}

// Writes all size bytes from the file pointer on; 0 or the failure, with
// *done the bytes the medium took.
unsigned long WriteAll(HANDLE file, const char* data, WinDword size, WinDword* done) {
  *done = 0;
  while (*done < size) {
    WinDword moved = 0;
    if (!Calls().write(file, data + *done, size - *done, &moved)) return GetLastError();
    // A write that moves nothing would loop for ever: the medium has
    // stopped taking data.
    if (moved == 0) return ERROR_IO_DEVICE;
    *done += moved;
  }
  return 0;
}

bool SameName(const std::wstring& a, const wchar_t* b) {
  return CompareStringOrdinal(a.c_str(), -1, b, -1, TRUE) == CSTR_EQUAL;
}

// FAT and exFAT rewrite an existing file in place; see SafeReplace.h.
bool RewritesInPlace(const std::wstring& fileSystem) {
  return SameName(fileSystem, L"FAT") || SameName(fileSystem, L"FAT32") ||
         SameName(fileSystem, L"exFAT");
}

// The root of the volume a full path names: its drive ("E:\"), or the
// mount point the system finds for a path without a letter.
unsigned long VolumeRoot(const std::wstring& full, std::wstring* root) {
  if (full.size() >= 3 && full[1] == L':' && (full[2] == L'\\' || full[2] == L'/')) {
    *root = full.substr(0, 2) + L"\\";
    return 0;
  }
  wchar_t buffer[MAX_PATH + 1];
  if (!GetVolumePathNameW(full.c_str(), buffer, MAX_PATH + 1)) return GetLastError();
  *root = buffer;
  return 0;
}

struct Volume {
  std::wstring root;
  std::wstring fileSystem;
  WinDword serial = 0;
};

unsigned long QueryVolume(const std::wstring& full, Volume* volume) {
  if (const unsigned long failure = VolumeRoot(full, &volume->root)) return failure;
  wchar_t name[MAX_PATH + 1] = {};
  if (!Calls().volume(volume->root.c_str(), name, MAX_PATH + 1, &volume->serial)) {
    return GetLastError();
  }
  volume->fileSystem = name;
  return 0;
}

// Whether an open file or folder lies on the volume with that serial
// number: opening follows links and junctions wherever they lead.
bool LiesOn(HANDLE file, WinDword serial, BY_HANDLE_FILE_INFORMATION* info) {
  return GetFileInformationByHandle(file, info) && info->dwVolumeSerialNumber == serial;
}

// The path the system reached opening file, with the links in it followed;
// fallback when it is not a drive path.
std::wstring FinalPath(HANDLE file, const std::wstring& fallback) {
  wchar_t buffer[MAX_PATH + 8];
  const WinDword length =
      GetFinalPathNameByHandleW(file, buffer, MAX_PATH + 8, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= MAX_PATH + 8) return fallback;
  std::wstring path(buffer, length);
  if (path.rfind(L"\\\\?\\", 0) == 0) path.erase(0, 4);
  if (path.size() < 3 || path[1] != L':' || path[2] != L'\\') return fallback;
  return path;
}

// Opens the folder the save works in, which must lie on the volume too: a
// junction may lead off it. The handle is held until the save ends and
// shares no deleting, so that meanwhile the folder (and any above it)
// can be neither renamed nor swapped for a junction.
unsigned long OpenFolder(const std::wstring& folder, WinDword serial, HANDLE* held) {
  const HANDLE handle =
      CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const unsigned long failure = GetLastError();
    return failure == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : failure;
  }
  BY_HANDLE_FILE_INFORMATION info;
  unsigned long failure = 0;
  if (!LiesOn(handle, serial, &info)) {
    failure = ERROR_NOT_SAME_DEVICE;
  } else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    failure = ERROR_PATH_NOT_FOUND;
  }
  if (failure != 0) {
    CloseHandle(handle);
    return failure;
  }
  *held = handle;
  return 0;
}

// Removes the temporary files of saves that were ended before their move:
// the names a save makes, empty or holding a record, nothing else. A save
// in progress holds its file open, shared with nobody, so its file cannot
// be deleted. A link or junction of that name is left alone.
void RemoveLeftovers(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((folder + kTempPrefix + L"*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const unsigned long long size =
        (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
        IsTempName(found.cFileName) && (size == 0 || size == kSavedBytes)) {
      DeleteFileW((folder + found.cFileName).c_str());
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// The medium's sector size, which reads past the cache are counted in.
WinDword SectorSize(const std::wstring& root) {
  WinDword sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  if (GetDiskFreeSpaceW(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                        &clusters) &&
      bytesPerSector >= 512 && bytesPerSector <= 65536 &&
      (bytesPerSector & (bytesPerSector - 1)) == 0) {
    return bytesPerSector;
  }
  return 4096;
}

}  // namespace

unsigned long CheckOnVolume(HANDLE file, const std::wstring& fullPath) {
  Volume volume;
  if (const unsigned long failure = QueryVolume(fullPath, &volume)) return failure;
  BY_HANDLE_FILE_INFORMATION info;
  return LiesOn(file, volume.serial, &info) ? 0 : ERROR_NOT_SAME_DEVICE;
}

unsigned long HoldFolderOnVolume(const std::wstring& fullPath, HANDLE* held) {
  Volume volume;
  if (const unsigned long failure = QueryVolume(fullPath, &volume)) return failure;
  return OpenFolder(FolderOf(fullPath), volume.serial, held);
}

unsigned long SafeReplace::Begin(const std::wstring& target) {
  Abandon();
  m_target = target;
  m_content.clear();
  m_way = Way::temporaryFile;
  m_exists = false;
  m_links = 0;
  Volume volume;
  if (const unsigned long failure = QueryVolume(target, &volume)) return failure;
  m_root = volume.root;
  m_serial = volume.serial;
  const bool inPlace = RewritesInPlace(volume.fileSystem);

  // An existing file must be one the save could open itself.
  const WinDword attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
      return ERROR_ACCESS_DENIED;
    }
    const HANDLE existing = Calls().openWrite(target.c_str());
    if (existing == INVALID_HANDLE_VALUE) return GetLastError();
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(existing) != FILE_TYPE_DISK || !LiesOn(existing, m_serial, &info)) {
      CloseHandle(existing);
      return ERROR_NOT_SAME_DEVICE;
    }
    m_exists = true;
    m_links = info.nNumberOfLinks;
    // A link is followed: the file it leads to is replaced, and the link
    // stays as it was.
    m_target = FinalPath(existing, target);
    if (inPlace && m_links == 1) {
      // Held from here on, so that nobody changes it before the rewrite.
      m_handle = existing;
      m_way = Way::inPlace;
    } else {
      // A file with more names is replaced by a file of its own: the
      // other names keep the old content.
      CloseHandle(existing);
    }
  } else if (const unsigned long failure = GetLastError(); failure != ERROR_FILE_NOT_FOUND) {
    return failure;
  }

  const std::wstring folder = FolderOf(m_target);
  if (const unsigned long failure = OpenFolder(folder, m_serial, &m_folder)) {
    Abandon();
    return failure;
  }
  RemoveLeftovers(folder);
  m_begun = true;
  if (m_way == Way::inPlace) return 0;
  if (inPlace && !m_exists) {
    // Created at Commit, so that an abandoned save leaves no empty file.
    m_way = Way::create;
    return 0;
  }

  // Creating the temporary file is also what finds a write-protected
  // medium. Its name matches no slot file.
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
  if (!CanRewriteInPlace(failure)) {
    m_begun = false;
    return failure;
  }
  m_way = Way::inPlace;
  return 0;
}

bool SafeReplace::CanRewriteInPlace(unsigned long error) const {
  return IsNoSpace(error) && m_exists && m_links == 1;
}

OsError SafeReplace::Write(const void* buffer, std::size_t count) {
  if (!m_begun) return ERROR_INVALID_HANDLE;
  const char* in = static_cast<const char*>(buffer);
  m_content.append(in, count);
  if (m_way != Way::temporaryFile) return 0;
  WinDword done = 0;
  if (const unsigned long failure = WriteAll(m_handle, in, static_cast<WinDword>(count), &done)) {
    Abandon();
    if (!CanRewriteInPlace(failure)) return failure;
    m_begun = true;
    m_way = Way::inPlace;
  }
  return 0;
}

FileSaver::Outcome SafeReplace::Commit() {
  if (!m_begun) return {ERROR_INVALID_HANDLE, false};
  Outcome outcome;
  switch (m_way) {
    case Way::inPlace:
      // Without a handle held from Begin, the temporary file found no room.
      outcome = RewriteInPlace(m_handle == INVALID_HANDLE_VALUE ? ERROR_DISK_FULL : 0);
      break;
    case Way::create:
      outcome = CreateNew();
      break;
    case Way::temporaryFile:
      outcome = CommitTemporaryFile();
      break;
  }
  Abandon();  // lets the folder go
  return outcome;
}

FileSaver::Outcome SafeReplace::CommitTemporaryFile() {
  const auto fail = [this](unsigned long failure) {
    Abandon();
    if (CanRewriteInPlace(failure)) {
      m_begun = true;
      return RewriteInPlace(failure);
    }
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
  m_begun = false;
  return Verify();
}

// One write from the start of the file, then the file cut to the record
// and flushed; the record lies in the file's first sector, which the
// medium writes whole or not at all. When this is the way out of a full
// medium, the person hears why the safe way failed (whyNotReplaced);
// otherwise the failure itself. The old file is named changed once any
// byte of it may be overwritten.
FileSaver::Outcome SafeReplace::RewriteInPlace(unsigned long whyNotReplaced) {
  m_begun = false;
  const auto because = [whyNotReplaced](unsigned long failure) {
    return whyNotReplaced != 0 ? whyNotReplaced : failure;
  };
  HANDLE file = std::exchange(m_handle, INVALID_HANDLE_VALUE);
  if (file == INVALID_HANDLE_VALUE) {
    // The file is opened again: it must still be the one Begin checked.
    file = Calls().openWrite(m_target.c_str());
    if (file == INVALID_HANDLE_VALUE) return {because(GetLastError()), false};
    BY_HANDLE_FILE_INFORMATION info;
    if (!LiesOn(file, m_serial, &info) || info.nNumberOfLinks != 1) {
      CloseHandle(file);
      return {because(ERROR_NOT_SAME_DEVICE), false};
    }
  }
  bool touched = false;
  const auto fail = [&](unsigned long failure) {
    CloseHandle(file);
    return Outcome{because(failure), touched};
  };
  LARGE_INTEGER oldSize{};
  if (!GetFileSizeEx(file, &oldSize)) return fail(GetLastError());
  WinDword done = 0;
  const auto size = static_cast<WinDword>(m_content.size());
  if (const unsigned long failure = WriteAll(file, m_content.data(), size, &done)) {
    touched = done > 0 || !RefusedWhole(failure);
    return fail(failure);
  }
  touched = true;
  if (oldSize.QuadPart > static_cast<LONGLONG>(size) && !Calls().setEnd(file)) {
    return fail(GetLastError());
  }
  if (!Calls().flush(file)) return fail(GetLastError());
  if (!Calls().close(file)) return {because(GetLastError()), true};
  return Verify();
}

// A slot that was not there: created, written and flushed in one go. Any
// failure takes the new file away again, so that nothing half-written
// stays where there was nothing.
FileSaver::Outcome SafeReplace::CreateNew() {
  m_begun = false;
  const HANDLE file = Calls().createNew(m_target.c_str());
  if (file == INVALID_HANDLE_VALUE) return {GetLastError(), false};
  const auto fail = [&](unsigned long failure, bool open) {
    if (open) CloseHandle(file);
    DeleteFileW(m_target.c_str());
    return Outcome{failure, false};
  };
  WinDword done = 0;
  const auto size = static_cast<WinDword>(m_content.size());
  if (const unsigned long failure = WriteAll(file, m_content.data(), size, &done)) {
    return fail(failure, true);
  }
  if (!Calls().flush(file)) return fail(GetLastError(), true);
  if (!Calls().close(file)) return fail(GetLastError(), false);
  return Verify();
}

// Reads the saved file back past the system's cache, as the medium holds
// it, and compares it with what was written: a stick that takes writes
// and keeps none (a failing or counterfeit one) is found here. The content
// already stands in the old file's place, so any failure names the old
// file changed.
FileSaver::Outcome SafeReplace::Verify() const {
  HANDLE file = Calls().openUncached(m_target.c_str());
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_INVALID_PARAMETER) {
    // Some redirected and virtual file systems refuse uncached reads; the
    // cached read still proves the file system kept the bytes, though not
    // that the medium did.
    file = Calls().openRead(m_target.c_str());
  }
  if (file == INVALID_HANDLE_VALUE) return {GetLastError(), true};
  // Whole sectors, at least one more byte than written, so that a file
  // longer than the record shows; the buffer is page-aligned.
  const WinDword sector = SectorSize(m_root);
  const auto size = static_cast<WinDword>(m_content.size());
  const WinDword length = (size / sector + 1) * sector;
  void* buffer = VirtualAlloc(nullptr, length, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (buffer == nullptr) {
    const unsigned long failure = GetLastError();
    CloseHandle(file);
    return {failure, true};
  }
  char* in = static_cast<char*>(buffer);
  WinDword done = 0;
  unsigned long failure = 0;
  while (done < length) {
    WinDword moved = 0;
    if (!Calls().read(file, in + done, length - done, &moved)) {
      failure = GetLastError();
      break;
    }
    if (moved == 0) break;  // the end of the file
    done += moved;
  }
  const bool same = done == size && std::memcmp(in, m_content.data(), size) == 0;
  VirtualFree(buffer, 0, MEM_RELEASE);
  CloseHandle(file);
  if (failure != 0) return {failure, true};
  if (!same) return {0, true, true};
  return {};
}

void SafeReplace::Abandon() noexcept {
  if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
  m_handle = INVALID_HANDLE_VALUE;
  if (!m_temp.empty()) DeleteFileW(m_temp.c_str());
  m_temp.clear();
  if (m_folder != INVALID_HANDLE_VALUE) CloseHandle(m_folder);
  m_folder = INVALID_HANDLE_VALUE;
  m_begun = false;
}

}  // namespace platform::sys
