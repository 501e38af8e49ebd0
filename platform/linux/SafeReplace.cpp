#include "platform/linux/SafeReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/linux/SysCalls.h"

namespace platform::sys {
namespace {

// Temporary files are named this and six letters or digits; no slot file
// is named so.
constexpr std::string_view kTempPrefix = ".ravik1-save-";
constexpr std::size_t kTempSuffixLength = 6;
// What a save writes: a slot's record. A temporary file holds it or, when
// its save was killed before the write, nothing.
constexpr off_t kSavedBytes = 19;

bool IsNoSpace(int error) {
  return error == ENOSPC || error == EDQUOT;
}

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether rename is crash-safe on the file system that holds folder: FAT,
// exFAT and the media that file systems in user space serve (exFAT, NTFS)
// do not order a rename's directory writes; the journaling ones do.
bool RenameIsAtomic(int folder) {
  struct statfs info {};
  if (Calls().fstatfs(folder, &info) != 0) return true;
  switch (static_cast<unsigned long>(info.f_type)) {
    case MSDOS_SUPER_MAGIC:
    case 0x2011BAB0UL:  // exFAT
    case FUSE_SUPER_MAGIC:
    case 0x5346544EUL:  // NTFS
      return false;
    default:
      return true;
  }
}

// The mode a newly created file gets from the process's umask. The kernel
// tells it without changing it; umask() itself would have to set it.
mode_t NewFileMode() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Umask:", 0) == 0) {
      return static_cast<mode_t>(0666 & ~std::strtoul(line.c_str() + 6, nullptr, 8));
    }
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// What a killed save can leave behind: its temporary file under the name
// it made, empty or holding the record. Nothing else is taken for one: not
// a name cut short, nor a short name such as "RAVIK1~1", which FAT shows
// when it lost a long name but which a person may have given a file too.
bool IsLeftover(std::string_view name, const struct stat& st) {
  if (!S_ISREG(st.st_mode) || (st.st_size != 0 && st.st_size != kSavedBytes)) return false;
  if (name.size() != kTempPrefix.size() + kTempSuffixLength ||
      name.substr(0, kTempPrefix.size()) != kTempPrefix) {
    return false;
  }
  const std::string_view suffix = name.substr(kTempPrefix.size());
  return std::all_of(suffix.begin(), suffix.end(), IsAsciiAlnum);
}

// Whether name in folder is still the file open as fd.
bool StillNamed(int folder, const std::string& name, int fd) {
  struct stat named, opened;
  return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(fd, &opened) == 0 && named.st_dev == opened.st_dev &&
         named.st_ino == opened.st_ino;
}

// Removes the temporary files of saves that were killed before their
// rename. Nothing is followed; only such files go, and only once they are
// locked here and still under their name: a save in progress holds a lock
// on its own from creation to rename (CreateTemp).
void RemoveLeftovers(int folder) {
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  const auto closeDir = [](DIR* d) { ::closedir(d); };
  const std::unique_ptr<DIR, decltype(closeDir)> dir(::fdopendir(listing), closeDir);
  if (!dir) {
    ::close(listing);
    return;
  }
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    struct stat st;
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!IsLeftover(name, st)) continue;
    const UniqueFd fd(
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened;
    if (fd.Get() < 0 || ::fstat(fd.Get(), &opened) != 0 || opened.st_dev != st.st_dev ||
        opened.st_ino != st.st_ino || !IsLeftover(name, opened)) {
      continue;
    }
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 && StillNamed(folder, name, fd.Get())) {
      ::unlinkat(folder, name.c_str(), 0);
    }
  }
}

std::string TempName() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[kTempSuffixLength] = {};
  if (::getrandom(random, sizeof random, GRND_NONBLOCK) != sizeof random) {
    for (unsigned char& r : random) r = static_cast<unsigned char>(std::rand());
  }
  std::string name(kTempPrefix);
  for (const unsigned char r : random) name.push_back(kLetters[r % (sizeof kLetters - 1)]);
  return name;
}

// Creates a temporary file in folder under a name of its own, 0600 until
// the caller gives it its mode, and locks it as in use (see
// RemoveLeftovers). Another save's cleanup may take the file between its
// creation and the lock: the cleanup holds its lock until the name is
// gone, so a file locked here and still under its name is this save's;
// otherwise another name is tried. A file system without locks has no
// cleanup to fear from them either. Returns 0 or an errno.
int CreateTemp(int folder, UniqueFd* fd, std::string* name) {
  constexpr int kAttempts = 100;
  for (int attempt = 1;; ++attempt) {
    std::string temp = TempName();
    UniqueFd made(Calls().create(folder, temp.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (made.Get() < 0) {
      if (errno != EEXIST || attempt >= kAttempts) return errno;
      continue;
    }
    const bool locked = ::flock(made.Get(), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
    if (locked && StillNamed(folder, temp, made.Get())) {
      *fd = std::move(made);
      *name = std::move(temp);
      return 0;
    }
    if (attempt >= kAttempts) return EAGAIN;
  }
}

// Writes all of content from the descriptor's current offset; 0 or an
// errno. A write that moves nothing would loop for ever: the medium has
// stopped taking data.
int WriteAll(int fd, std::string_view content, bool* moved = nullptr) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = Calls().write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    if (moved) *moved = true;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Flushes a folder; a file system that cannot says so with EINVAL, which
// is no failure.
int FlushFolder(int folder) {
  if (Calls().fsync(folder) == 0 || errno == EINVAL || errno == ENOTSUP) return 0;
  return errno;
}

// Puts a file's bytes on the medium before its directory entry names them.
// FAT and exFAT write a file's data, its clusters and its entry in one
// flush, in any order the medium likes; an entry that lands first names a
// cluster holding anything. So the data is written out and the folder
// flushed (which takes the cluster tables and a flush of the medium with
// it) while the entry still holds the old size; the file's own flush then
// writes the entry, one sector.
int DataBeforeEntry(int fd, int folder) {
  if (::sync_file_range(
          fd, 0, 0,
          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0) {
    return errno;
  }
  return FlushFolder(folder);
}

}  // namespace

int SafeReplace::Begin(const std::string& root, const std::string& target) {
  Abandon();
  m_file = VolumeFile();
  m_old = OldFile();
  m_content.clear();
  m_fellBack = false;
  m_keptLength = false;
  if (const int failure = OpenOnVolume(root, target, &m_file)) return failure;
  const int folder = m_file.folder.Get();
  const char* name = m_file.name.c_str();

  // Root is not stopped by permission bits, so a file without any write
  // bit counts as read-only for everyone, as the read-only attribute does
  // on Windows.
  if (m_file.exists) {
    const struct stat& st = m_file.entry;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EACCES;
    if ((st.st_mode & 0222) == 0 ||
        ::faccessat(folder, name, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
      return EACCES;
    }
    m_old = OldFile{true, st};
  }
  RemoveLeftovers(folder);

  if (!RenameIsAtomic(folder)) {
    if (m_old.exists) {
      m_way = Way::inPlace;
      return OpenForRewrite();
    }
    m_way = Way::create;
    m_fd = UniqueFd(Calls().create(folder, name, O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (m_fd.Get() < 0) return errno;
    m_created = true;
    return 0;
  }

  // Creating the temporary file is also what finds a read-only medium.
  m_way = Way::replace;
  if (const int failure = CreateTemp(folder, &m_fd, &m_temp)) {
    if (!IsNoSpace(failure) || !m_old.exists) return failure;
    m_way = Way::inPlace;  // opened when committed
    m_fellBack = true;
    return 0;
  }
  // Only the permission bits: a set-user-id or set-group-id bit of the old
  // file must not pass to content someone else wrote. FAT keeps no owner
  // and only a read-only bit, and refuses other changes.
  ::fchmod(m_fd.Get(), m_old.exists ? (m_old.info.st_mode & 0777) : NewFileMode());
  if (m_old.exists && (m_old.info.st_uid != ::geteuid() || m_old.info.st_gid != ::getegid())) {
    [[maybe_unused]] const int ignored = ::fchown(m_fd.Get(), m_old.info.st_uid, m_old.info.st_gid);
  }
  return 0;
}

// Opens the old file for a rewrite in place, as the file that was checked:
// a regular file with no other name, so that nothing else changes with it.
int SafeReplace::OpenForRewrite() {
  m_fd = UniqueFd(Calls().open(m_file.folder.Get(), m_file.name.c_str(),
                               O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (m_fd.Get() < 0) return errno;
  struct stat st;
  if (::fstat(m_fd.Get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode) || st.st_dev != m_old.info.st_dev || st.st_ino != m_old.info.st_ino ||
      st.st_nlink != 1) {
    m_fd.Reset();
    return EACCES;
  }
  m_old.info = st;
  return 0;
}

OsError SafeReplace::Write(const void* buffer, std::size_t count) {
  const std::string_view bytes(static_cast<const char*>(buffer), count);
  m_content.append(bytes);
  if (m_way == Way::inPlace) return 0;  // written when committed
  if (m_fd.Get() < 0) return EBADF;
  const int failure = WriteAll(m_fd.Get(), bytes);
  if (failure == 0) return 0;
  Abandon();
  if (m_way == Way::replace && IsNoSpace(failure) && m_old.exists) {
    m_way = Way::inPlace;
    m_fellBack = true;
    return 0;
  }
  return failure;
}

FileSaver::Outcome SafeReplace::Commit() {
  if (m_way == Way::inPlace) {
    if (!m_fellBack && static_cast<std::size_t>(m_old.info.st_size) < m_content.size()) {
      return SwapInNewFile();
    }
    return RewriteInPlace(m_fellBack ? ENOSPC : 0);
  }
  if (m_fd.Get() < 0) return {EBADF};
  const int folder = m_file.folder.Get();

  if (m_way == Way::create) {
    // Until the file has its bytes on the medium it is undone on failure:
    // there was nothing before, so there is nothing after.
    const auto fail = [this](int failure) {
      Abandon();
      return Outcome{failure};
    };
    if (const int failure = DataBeforeEntry(m_fd.Get(), folder)) return fail(failure);
    if (Calls().fsync(m_fd.Get()) != 0) return fail(errno);
    if (Calls().close(m_fd.Release()) != 0) return fail(errno);
    const Outcome checked = Verify(false);
    if (checked.error != 0) {
      Abandon();
      return checked;
    }
    m_created = false;
    return {};
  }

  const auto fail = [this](int failure) {
    Abandon();
    if (IsNoSpace(failure) && m_old.exists) return RewriteInPlace(failure);
    return Outcome{failure};
  };
  // The bytes reach the medium before the name does; a failure up to the
  // rename leaves the old file as it was. A file system that allocates
  // late finds the medium full only here.
  if (Calls().fsync(m_fd.Get()) != 0) return fail(errno);
  // The lock that keeps other saves' cleanups off the temporary file goes
  // with the last descriptor of the open file: a second one holds it past
  // the close until the rename is done.
  const UniqueFd claim(::fcntl(m_fd.Get(), F_DUPFD_CLOEXEC, 0));
  if (Calls().close(m_fd.Release()) != 0) return fail(errno);
  if (Calls().rename(folder, m_temp.c_str(), m_file.name.c_str()) != 0) {
    const int failure = errno;
    Abandon();
    return {failure};
  }
  m_temp.clear();
  // From here on the new content stands where the old one was; a failure
  // only means the medium has not confirmed that it lasts.
  if (const int failure = FlushFolder(folder)) return {failure, true};
  const Outcome checked = Verify(m_old.exists);
  // Bad bytes where there was no file are not left to pass for a slot.
  if (checked.error != 0 && !m_old.exists) ::unlinkat(folder, m_file.name.c_str(), 0);
  return checked;
}

// One write from the start of the file, flushed. A longer old file keeps
// its length on FAT and exFAT: readers take a slot's first bytes, and a
// cut would change the entry, the cluster tables and, on exFAT, an entry
// set that may lie across two sectors, in one flush. Where the temporary
// way fell back here (the medium is full), the journal makes the cut
// safe, and the file is cut to the record. The person then hears the
// reason of the fallback should this fail too; the old file counts as
// changed as soon as any byte of it may have been overwritten.
FileSaver::Outcome SafeReplace::RewriteInPlace(int whyNotReplaced) {
  const auto reason = [whyNotReplaced](int failure) {
    return whyNotReplaced != 0 ? whyNotReplaced : failure;
  };
  if (m_fd.Get() < 0) {
    if (const int failure = OpenForRewrite()) return {reason(failure)};
  }
  bool touched = false;
  if (const int failure = WriteAll(m_fd.Get(), m_content, &touched)) {
    m_fd.Reset();
    return {reason(failure), touched};
  }
  const auto failed = [&](int failure) {
    m_fd.Reset();
    return Outcome{reason(failure), true};
  };
  // The new bytes stand first: a longer old file reads the new record
  // from its start, cut or not.
  if (const int failure = DataBeforeEntry(m_fd.Get(), m_file.folder.Get())) return failed(failure);
  if (static_cast<std::size_t>(m_old.info.st_size) > m_content.size()) {
    if (!m_fellBack) {
      m_keptLength = true;
    } else if (::ftruncate(m_fd.Get(), static_cast<off_t>(m_content.size())) != 0) {
      return failed(errno);
    }
  }
  if (Calls().fsync(m_fd.Get()) != 0) {
    const int failure = errno;
    m_fd.Reset();
    return {reason(failure), true};
  }
  if (Calls().close(m_fd.Release()) != 0) return {reason(errno), true};
  return Verify(true);
}

// For an old file shorter than the record on FAT and exFAT: the new file is
// written whole and flushed under a temporary name, then renamed over the
// old one and flushed again, the old file held open all along: FAT frees
// an open file's clusters only when it is closed, so no entry ever names
// a freed cluster. Then the old file is let go and its clusters freed.
FileSaver::Outcome SafeReplace::SwapInNewFile() {
  const int folder = m_file.folder.Get();
  UniqueFd fresh;
  std::string temp;
  if (const int failure = CreateTemp(folder, &fresh, &temp)) {
    // A full stick: the old file is rewritten where it lies after all.
    if (IsNoSpace(failure)) return RewriteInPlace(failure);
    m_fd.Reset();
    return {failure};
  }
  ::fchmod(fresh.Get(), m_old.info.st_mode & 0777);
  const auto undo = [&](int failure) {
    ::unlinkat(folder, temp.c_str(), 0);
    fresh.Reset();
    if (IsNoSpace(failure)) return RewriteInPlace(failure);
    m_fd.Reset();
    return Outcome{failure};
  };
  if (const int failure = WriteAll(fresh.Get(), m_content)) return undo(failure);
  if (Calls().fsync(fresh.Get()) != 0) return undo(errno);
  if (const int failure = FlushFolder(folder)) return undo(failure);
  if (Calls().rename(folder, temp.c_str(), m_file.name.c_str()) != 0) return undo(errno);
  // From here on the new file stands in the old one's place.
  const auto failed = [&](int failure) {
    m_fd.Reset();
    return Outcome{failure, true};
  };
  if (Calls().fsync(fresh.Get()) != 0) return failed(errno);
  if (const int failure = FlushFolder(folder)) return failed(failure);
  if (Calls().close(m_fd.Release()) != 0) return failed(errno);
  if (const int failure = FlushFolder(folder)) return failed(failure);
  if (Calls().close(fresh.Release()) != 0) return failed(errno);
  return Verify(true);
}

// Reads the file back from the medium, past the page cache where the file
// system allows it, and compares it with what was written: a stick that
// drops writes must not pass for a saved one.
FileSaver::Outcome SafeReplace::Verify(bool replaced) {
  constexpr std::size_t kAlign = 4096;  // enough for any logical block size
  const std::size_t size = (m_content.size() + 1 + kAlign - 1) / kAlign * kAlign;
  const auto freeAligned = [](char* p) { std::free(p); };
  const std::unique_ptr<char, decltype(freeAligned)> buffer(
      static_cast<char*>(std::aligned_alloc(kAlign, size)), freeAligned);
  if (!buffer) return {ENOMEM, replaced};

  const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  std::size_t got = 0;
  bool read = false;
  // An uncached read takes one aligned request; tmpfs and some others
  // refuse those (EINVAL), and then the cached read is all there is.
  UniqueFd direct(Calls().open(m_file.folder.Get(), m_file.name.c_str(), flags | O_DIRECT));
  if (direct.Get() >= 0) {
    ssize_t n;
    do {
      n = Calls().read(direct.Get(), buffer.get(), size);
    } while (n < 0 && errno == EINTR);
    if (n >= 0 && (static_cast<std::size_t>(n) >= m_content.size() || n == 0)) {
      got = static_cast<std::size_t>(n);
      read = true;
    } else if (n < 0 && errno != EINVAL) {
      return {errno, replaced};
    }
  } else if (errno != EINVAL) {
    return {errno, replaced};
  }
  if (!read) {
    const UniqueFd cached(Calls().open(m_file.folder.Get(), m_file.name.c_str(), flags));
    if (cached.Get() < 0) return {errno, replaced};
    while (got < size) {
      const ssize_t n = Calls().read(cached.Get(), buffer.get() + got, size - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return {errno, replaced};
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
  }
  // Every byte written is compared; a longer file left at its length has
  // the record at its start.
  const bool length = got == m_content.size() || (m_keptLength && got > m_content.size());
  if (!length || std::memcmp(buffer.get(), m_content.data(), m_content.size()) != 0) {
    return {EIO, replaced, true};
  }
  return {};
}

void SafeReplace::Abandon() noexcept {
  const int folder = m_file.folder.Get();
  if (folder < 0) {
    m_fd.Reset();
    return;
  }
  // Removed while still locked: the name is this save's until then.
  if (!m_temp.empty()) ::unlinkat(folder, m_temp.c_str(), 0);
  m_temp.clear();
  m_fd.Reset();
  if (m_created) {
    ::unlinkat(folder, m_file.name.c_str(), 0);
    ::fsync(folder);
    m_created = false;
  }
}

}  // namespace platform::sys
