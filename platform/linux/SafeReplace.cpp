#include "platform/linux/SafeReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/linux/SysCalls.h"

namespace platform::sys {
namespace {

// The temporary file's name in the target's folder; it matches no slot
// file name.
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

struct OldFile {
  bool exists = false;
  mode_t mode = 0644;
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

}  // namespace

int SafeReplace::Begin(const std::string& target) {
  Abandon();
  m_target = target;
  OldFile old;
  if (const int failure = CheckTarget(&m_target, &old)) return failure;
  // Creating the temporary file is also what finds a read-only medium.
  std::string temp = FolderOf(m_target) + "/" + kTempPattern;
  m_fd = Calls().createTemp(temp.data());
  if (m_fd < 0) return errno;
  m_temp = std::move(temp);
  // Best effort: FAT keeps no owner and only a read-only bit, and refuses
  // other changes. The mode is the old file's, so nothing it granted is lost.
  ::fchmod(m_fd, old.mode);
  if (old.exists && (old.uid != ::geteuid() || old.gid != ::getegid())) {
    [[maybe_unused]] const int ignored = ::fchown(m_fd, old.uid, old.gid);
  }
  return 0;
}

int SafeReplace::Write(const void* buffer, std::size_t count) {
  if (m_fd < 0) return EBADF;
  const char* in = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = Calls().write(m_fd, in + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that moves nothing would loop for ever; the medium has
      // stopped taking data.
      const int failure = n < 0 ? errno : EIO;
      Abandon();
      return failure;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

SafeReplace::Outcome SafeReplace::Commit() {
  if (m_fd < 0) return {EBADF, false};
  const auto fail = [this](int failure) {
    Abandon();
    return Outcome{failure, false};
  };
  // The bytes reach the medium before the name does; a failure up to the
  // rename leaves the old file as it was.
  if (Calls().fsync(m_fd) != 0) return fail(errno);
  if (Calls().close(std::exchange(m_fd, -1)) != 0) return fail(errno);
  if (Calls().rename(m_temp.c_str(), m_target.c_str()) != 0) return fail(errno);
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

void SafeReplace::Abandon() noexcept {
  if (m_fd >= 0) Calls().close(m_fd);
  m_fd = -1;
  if (!m_temp.empty()) ::unlink(m_temp.c_str());
  m_temp.clear();
}

}  // namespace platform::sys
