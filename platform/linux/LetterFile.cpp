/*
 * Keeps the drive-letter memory in a file of the user's, guarded by an exclusive flock on a lock
 * file beside it. LockLetterFile makes and walks the folders below the base one name at a time
 * through descriptors, refusing links. It then creates or opens letters.lock as a regular file
 * only and polls a non-blocking flock until the deadline. The returned LetterFile owns the folder
 * descriptor and the locked descriptor, so the lock lasts as long as the store. Its Read and Write
 * reach "letters" relative to that folder. Failures come back as German messages built from Reason
 * and Damaged.
 */
#include "platform/linux/LetterFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

namespace platform::sys {
namespace {

// A kept file larger than this is none of ours.
constexpr std::size_t kLargestFile = std::size_t{64} * 1024;

// Turns an errno into the German reason phrase of a message; a code not listed falls back to the
// word Fehler and its number.
std::string Reason(int error) {
  switch (error) {
    case EROFS:
      return "der Ordner ist schreibgeschützt";
    case EACCES:
    case EPERM:
      return "keine Berechtigung";
    case ENOSPC:
    case EDQUOT:
      return "kein Platz mehr";
    case ENOTDIR:
    case EEXIST:
      return "dort liegt eine Datei, kein Ordner";
    case ELOOP:
      return "dort liegt ein Verweis, dem das Programm nicht folgt";
    default:
      return "Fehler " + std::to_string(error);
  }
}

// Owns one descriptor, -1 for none. Move assignment swaps, so a descriptor held before goes to the
// source and is closed when the source dies; Release hands it out unclosed.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : m_fd(fd) {}
  ~UniqueFd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    std::swap(m_fd, other.m_fd);
    return *this;
  }
  int Get() const { return m_fd; }
  int Release() { return std::exchange(m_fd, -1); }

 private:
  int m_fd;
};

// mkdir -p, private to the user; the base is the environment's, so its
// links are followed.
int MakeFolders(const std::string& folder) {
  // Starts the search at the second character so a leading '/' makes no empty part: "/home/a/b"
  // makes "/home", "/home/a", then the whole path once find returns npos. EEXIST is accepted at
  // each step, so the closing stat, which follows links, is what rejects a file standing in the
  // way (ENOTDIR).
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (slash == std::string::npos) break;
  }
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// The folder name inside parent, made if need be, opened without following
// a link; 0 or the error.
int OpenFolderIn(int parent, const std::string& name, UniqueFd* folder) {
  // The look after mkdirat refuses a link (ELOOP) or a non-folder before any open; O_NOFOLLOW also
  // refuses a link put there after the look.
  if (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  struct stat st;
  if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (S_ISLNK(st.st_mode)) return ELOOP;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  *folder =
      UniqueFd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  return folder->Get() < 0 ? errno : 0;
}

enum class Found { regular, missing, other };

// What is at name in folder, looked at without following a link; *error
// set when it cannot be told.
Found LookAt(int folder, const char* name, struct stat* st, int* error) {
  // Every fstatat failure reports missing; only *error == ENOENT tells a true absence from a look
  // that could not be made.
  if (::fstatat(folder, name, st, AT_SYMLINK_NOFOLLOW) != 0) {
    *error = errno;
    return Found::missing;
  }
  *error = 0;
  return S_ISREG(st->st_mode) ? Found::regular : Found::other;
}

// Opens the regular file at name, which a look has seen, without waiting
// and without following a link; -1 with errno, EINVAL when something else
// stands there by the time it opens.
int OpenRegular(int folder, const char* name, int flags, const struct stat& seen) {
  // O_NONBLOCK keeps a FIFO put there after the look from blocking the open. Matching inode and
  // device catches a swap between look and open, reported as EINVAL so callers can tell it apart
  // from the open's own errno.
  const int fd = ::openat(folder, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino != seen.st_ino ||
      st.st_dev != seen.st_dev) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that moves nothing ends with false instead of looping; errno may then be 0, which
    // Write turns into EIO.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

class LetterFile final : public drives::LetterStore {
 public:
  LetterFile(std::string folder, UniqueFd folderFd, UniqueFd lockFd)
      : m_folder(std::move(folder)), m_folderFd(std::move(folderFd)), m_lock(std::move(lockFd)) {}

  // Closing m_lock gives the lock up.

  std::optional<std::string> Read(std::string* problem) override {
    struct stat seen;
    int error = 0;
    switch (LookAt(m_folderFd.Get(), "letters", &seen, &error)) {
      case Found::missing:
        // A missing file is read as empty text, not as a problem.
        if (error == ENOENT) return std::string();
        *problem = "Die Datei '" + Where() + "' ist nicht lesbar: " + Reason(error) + ".";
        return std::nullopt;
      case Found::other:
        *problem = Damaged("sie ist keine gewöhnliche Datei");
        return std::nullopt;
      case Found::regular:
        break;
    }
    const UniqueFd fd(OpenRegular(m_folderFd.Get(), "letters", O_RDONLY, seen));
    if (fd.Get() < 0) {
      *problem = errno == EINVAL
                     ? Damaged("sie ist keine gewöhnliche Datei")
                     : "Die Datei '" + Where() + "' ist nicht lesbar: " + Reason(errno) + ".";
      return std::nullopt;
    }
    std::string text;
    std::array<char, 4096> buffer;
    for (;;) {
      const ssize_t n = ::read(fd.Get(), buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        *problem = "Die Datei '" + Where() + "' ist nicht lesbar: " + Reason(errno) + ".";
        return std::nullopt;
      }
      if (n == 0) break;
      text.append(buffer.data(), static_cast<std::size_t>(n));
      // Stops just past kLargestFile, holding at most one buffer (4096 bytes) beyond it, so the
      // parser still sees a text that is too long and refuses it.
      if (text.size() > kLargestFile) break;  // left to the parser to refuse
    }
    return text;
  }

  // A new file in its place, so that a pulled plug leaves the old one or
  // the new one. The temporary file is made afresh: whatever stands under
  // its name (a leftover, a link, a second name of another file) loses
  // that name and is not written through.
  bool Write(const std::string& text, std::string* problem) override {
    const int folder = m_folderFd.Get();
    int error = 0;
    // Removing the old name first is what lets the O_EXCL create below succeed; a name that cannot
    // be removed ends the write.
    if (::unlinkat(folder, kTemporary, 0) != 0 && errno != ENOENT) error = errno;
    if (error == 0) {
      UniqueFd fd(::openat(folder, kTemporary,
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
      if (fd.Get() < 0) {
        error = errno;
      } else {
        if (!WriteAll(fd.Get(), text) || ::fsync(fd.Get()) != 0) error = errno != 0 ? errno : EIO;
        if (::close(fd.Release()) != 0 && error == 0) error = errno;
        // The rename comes only after the data is flushed and the descriptor closed, so "letters"
        // names either the whole old text or the whole new one.
        if (error == 0 && ::renameat(folder, kTemporary, folder, "letters") != 0) error = errno;
        if (error == 0) ::fsync(folder);  // the rename lasts; the old file stays if it does not
        // Any failure after the temporary file was made removes it, leaving "letters" untouched.
        if (error != 0) ::unlinkat(folder, kTemporary, 0);
      }
    }
    if (error == 0) return true;
    *problem = "Die Datei '" + Where() + "' kann nicht geschrieben werden: " + Reason(error) + ".";
    return false;
  }

  std::string Where() const override { return m_folder + "/letters"; }

 private:
  static constexpr const char* kTemporary = "letters.new";

  std::string Damaged(const std::string& why) const {
    return "Die Datei '" + Where() + "' ist beschädigt (" + why +
           "); wird sie gelöscht, legt das Programm sie neu an.";
  }

  std::string m_folder;
  UniqueFd m_folderFd;
  UniqueFd m_lock;
};

}  // namespace

LetterPlace LetterFolder() {
  // Only absolute values count: a relative or empty XDG_STATE_HOME falls through to HOME, and
  // neither gives an empty base, which LockLetterFile refuses.
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return {state, "ravik1"};
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return {home, ".local/state/ravik1"};
  return {};
}

std::unique_ptr<drives::LetterStore> LockLetterFile(const LetterPlace& place, std::string* problem,
                                                    int waitMs) {
  if (place.base.empty() || place.base[0] != '/' || place.below.empty()) {
    *problem =
        "Es gibt keinen Ordner für die Laufwerksbuchstaben (weder XDG_STATE_HOME noch HOME).";
    return nullptr;
  }
  std::string folder = place.base;
  // Captures folder by reference, so the message names the path built so far, which is the
  // subfolder that failed.
  const auto cannotMake = [&](int error) {
    *problem = "Der Ordner '" + folder + "' kann nicht angelegt werden: " + Reason(error) + ".";
    return nullptr;
  };
  if (const int error = MakeFolders(place.base)) return cannotMake(error);
  UniqueFd here(::open(place.base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (here.Get() < 0) return cannotMake(errno);
  // Splits below at '/' and skips empty names, so "a//b/" makes just "a" and "b". Each name opens
  // relative to the previous descriptor, so no link below base is followed.
  for (std::size_t start = 0; start < place.below.size();) {
    std::size_t end = place.below.find('/', start);
    if (end == std::string::npos) end = place.below.size();
    const std::string name = place.below.substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;
    if (folder.back() != '/') folder += '/';
    folder += name;
    UniqueFd next;
    if (const int error = OpenFolderIn(here.Get(), name, &next)) return cannotMake(error);
    here = std::move(next);
  }

  const std::string lockPath = folder + "/letters.lock";
  struct stat seen;
  int error = 0;
  Found found = LookAt(here.Get(), "letters.lock", &seen, &error);
  // The O_EXCL create is made by whichever process comes first; on EEXIST the file is looked at
  // again, so a concurrent maker is not an error.
  if (found == Found::missing && error == ENOENT) {
    // Made by whoever comes first; another process may be first meanwhile.
    const int made = ::openat(here.Get(), "letters.lock",
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (made >= 0) ::close(made);
    if (made < 0 && errno != EEXIST) error = errno;
    if (made >= 0 || errno == EEXIST) found = LookAt(here.Get(), "letters.lock", &seen, &error);
  }
  if (found == Found::other) {
    *problem = "Die Datei '" + lockPath + "' ist keine gewöhnliche Datei.";
    return nullptr;
  }
  UniqueFd lock;
  bool swapped = false;
  if (found == Found::regular) {
    // Read-write is tried first. Any failure but EINVAL retries read-only, since flock needs no
    // write access; EINVAL means something else stands there.
    lock = UniqueFd(OpenRegular(here.Get(), "letters.lock", O_RDWR, seen));
    // A read-only folder may still hold the file to lock.
    if (lock.Get() < 0 && errno != EINVAL) {
      lock = UniqueFd(OpenRegular(here.Get(), "letters.lock", O_RDONLY, seen));
    }
    if (lock.Get() < 0) {
      error = errno;
      swapped = error == EINVAL;
    }
  }
  if (lock.Get() < 0) {
    *problem =
        swapped ? "Die Datei '" + lockPath + "' ist keine gewöhnliche Datei."
                : "Die Datei '" + lockPath + "' kann nicht angelegt werden: " + Reason(error) + ".";
    return nullptr;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  // Polls every 5 ms until the deadline, retrying EINTR; with waitMs 0 the deadline is already
  // reached, so exactly one try is made. EWOULDBLOCK at the deadline yields the message that
  // another program holds the lock.
  while (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
      const int failure = errno;
      *problem =
          failure == EWOULDBLOCK
              ? "Die Datei '" + folder + "/letters' ist von einem anderen Programm gesperrt."
              : "Die Datei '" + lockPath + "' kann nicht gesperrt werden: " + Reason(failure) + ".";
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::make_unique<LetterFile>(folder, std::move(here), std::move(lock));
}

std::unique_ptr<drives::LetterStore> LockLetterFile(const std::string& folder, std::string* problem,
                                                    int waitMs) {
  // Splits at the last '/': "/a/b" gives base "/a" and below "b", "/b" gives base "/", and "b"
  // gives an empty base, which the other overload refuses.
  const std::size_t slash = folder.rfind('/');
  if (slash == std::string::npos || slash == 0) {
    return LockLetterFile(LetterPlace{slash == 0 ? "/" : "", folder.substr(slash + 1)}, problem,
                          waitMs);
  }
  return LockLetterFile(LetterPlace{folder.substr(0, slash), folder.substr(slash + 1)}, problem,
                        waitMs);
}

}  // namespace platform::sys
