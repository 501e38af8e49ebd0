#include "platform/linux/SafeReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <utility>

#include "platform/linux/SysCalls.h"

namespace platform::sys {
namespace {

// The temporary file's name in the target's folder; it matches no slot
// file name.
constexpr const char* kTempPrefix = ".ravik1-save-";
constexpr const char* kTempPattern = ".ravik1-save-XXXXXX";

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string RealPath(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

bool IsNoSpace(int error) { return error == ENOSPC || error == EDQUOT; }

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

struct OldFile {
  bool exists = false;
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
};

// The checks made before anything is created. Root is not stopped by
// permission bits, so a file without any write bit counts as read-only
// for everyone, as the read-only attribute does on Windows. Returns 0 or
// an errno; *target becomes the file a symbolic link names.
int CheckTarget(std::string* target, OldFile* old) {
  struct stat st;
  if (::lstat(target->c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      // Replace the file the link names, not the link.
      const std::string resolved = RealPath(*target);
      if (resolved.empty()) return errno == 0 ? ENOENT : errno;
      *target = resolved;
      if (::lstat(target->c_str(), &st) != 0) return errno;
    }
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EACCES;
    if ((st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0) {
      return EACCES;
    }
    *old = OldFile{true, static_cast<mode_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
  } else if (errno != ENOENT) {
    return errno;
  }
  if (::stat(FolderOf(*target).c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  return 0;
}

// Removes the temporary files of saves that were killed before their
// rename. A save in progress holds a lock on its file, so no other
// program's save loses its file to this.
void RemoveLeftovers(const std::string& folder) {
  const auto closeDir = [](DIR* d) { ::closedir(d); };
  const std::unique_ptr<DIR, decltype(closeDir)> dir(::opendir(folder.c_str()), closeDir);
  if (!dir) return;
  const std::size_t length = std::strlen(kTempPattern);
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name.size() != length || name.rfind(kTempPrefix, 0) != 0) continue;
    const int fd = ::openat(::dirfd(dir.get()), name.c_str(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlinkat(::dirfd(dir.get()), name.c_str(), 0);
    }
    ::close(fd);
  }
}

}  // namespace

int SafeReplace::Begin(const std::string& target) {
  Abandon();
  m_target = target;
  m_content.clear();
  m_inPlace = false;
  OldFile old;
  if (const int failure = CheckTarget(&m_target, &old)) return failure;
  m_exists = old.exists;
  const std::string folder = FolderOf(m_target);
  RemoveLeftovers(folder);
  // Creating the temporary file is also what finds a read-only medium.
  std::string temp = folder + "/" + kTempPattern;
  m_fd = Calls().createTemp(temp.data());
  if (m_fd < 0) {
    const int failure = errno;
    if (!CanRewriteInPlace(failure)) return failure;
    m_inPlace = true;
    return 0;
  }
  m_temp = std::move(temp);
  ::flock(m_fd, LOCK_EX | LOCK_NB);  // marks the file as in use, see RemoveLeftovers
  // Best effort: FAT keeps no owner and only a read-only bit, and refuses
  // other changes. The mode is the old file's, so nothing it granted is lost.
  ::fchmod(m_fd, old.exists ? old.mode : NewFileMode());
  if (old.exists && (old.uid != ::geteuid() || old.gid != ::getegid())) {
    [[maybe_unused]] const int ignored = ::fchown(m_fd, old.uid, old.gid);
  }
  return 0;
}

bool SafeReplace::CanRewriteInPlace(int error) const { return IsNoSpace(error) && m_exists; }

int SafeReplace::Write(const void* buffer, std::size_t count) {
  if (m_fd < 0 && !m_inPlace) return EBADF;
  const char* in = static_cast<const char*>(buffer);
  m_content.append(in, count);
  if (m_inPlace) return 0;
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = Calls().write(m_fd, in + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that moves nothing would loop for ever; the medium has
      // stopped taking data.
      const int failure = n < 0 ? errno : EIO;
      Abandon();
      if (!CanRewriteInPlace(failure)) return failure;
      m_inPlace = true;
      return 0;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

SafeReplace::Outcome SafeReplace::Commit() {
  if (m_inPlace) return RewriteInPlace(ENOSPC);
  if (m_fd < 0) return {EBADF, false};
  const auto fail = [this](int failure) {
    Abandon();
    if (CanRewriteInPlace(failure)) return RewriteInPlace(failure);
    return Outcome{failure, false};
  };
  // The bytes reach the medium before the name does; a failure up to the
  // rename leaves the old file as it was. A file system that allocates
  // late finds the medium full only here.
  if (Calls().fsync(m_fd) != 0) return fail(errno);
  if (Calls().close(std::exchange(m_fd, -1)) != 0) return fail(errno);
  if (Calls().rename(m_temp.c_str(), m_target.c_str()) != 0) {
    const int failure = errno;
    Abandon();
    return {failure, false};
  }
  m_temp.clear();

  // From here on the new content stands where the old one was; a failure
  // only means the medium has not confirmed that it lasts. A file system
  // that cannot flush a folder says so with EINVAL; that is no failure.
  const int folder = Calls().open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return {errno, true};
  if (Calls().fsync(folder) != 0 && errno != EINVAL && errno != ENOTSUP) {
    const int failure = errno;
    Calls().close(folder);
    return {failure, true};
  }
  if (Calls().close(folder) != 0) return {errno, true};
  return {};
}

// One write from the start of the file, then the file cut to the record
// and flushed. Should that fail too, the person hears why the safe way
// failed (the medium is full); the old file is named changed as soon as
// any byte of it may have been overwritten.
SafeReplace::Outcome SafeReplace::RewriteInPlace(int whyNotReplaced) {
  m_inPlace = false;
  const int fd = Calls().open(m_target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {whyNotReplaced, false};
  bool touched = false;
  const auto fail = [&](int) {
    Calls().close(fd);
    return Outcome{whyNotReplaced, touched};
  };
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail(errno);
  std::size_t done = 0;
  while (done < m_content.size()) {
    const ssize_t n = Calls().write(fd, m_content.data() + done, m_content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? errno : EIO);
    touched = true;
    done += static_cast<std::size_t>(n);
  }
  if (static_cast<std::size_t>(st.st_size) > m_content.size() &&
      ::ftruncate(fd, static_cast<off_t>(m_content.size())) != 0) {
    return fail(errno);
  }
  if (Calls().fsync(fd) != 0) return fail(errno);
  if (Calls().close(fd) != 0) return {whyNotReplaced, true};
  return {};
}

void SafeReplace::Abandon() noexcept {
  if (m_fd >= 0) Calls().close(m_fd);
  m_fd = -1;
  if (!m_temp.empty()) ::unlink(m_temp.c_str());
  m_temp.clear();
}

}  // namespace platform::sys
