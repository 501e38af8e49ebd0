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

namespace platform::sys {
namespace {

// A kept file larger than this is none of ours.
constexpr std::size_t kLargestFile = std::size_t{64} * 1024;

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
    default:
      return "Fehler " + std::to_string(error);
  }
}

// mkdir -p, private to the user.
int MakeFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (slash == std::string::npos) break;
  }
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

class LetterFile final : public drives::LetterStore {
 public:
  LetterFile(std::string folder, int lockFd) : m_folder(std::move(folder)), m_lock(lockFd) {}
  ~LetterFile() override { ::close(m_lock); }  // and with it the lock
  LetterFile(const LetterFile&) = delete;
  LetterFile& operator=(const LetterFile&) = delete;

  std::optional<std::string> Read(std::string* problem) override {
    const int fd = ::open(Where().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
      if (errno == ENOENT) return std::string();
      *problem = "Die Datei '" + Where() + "' ist nicht lesbar: " + Reason(errno) + ".";
      return std::nullopt;
    }
    std::string text;
    std::array<char, 4096> buffer;
    for (;;) {
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        *problem = "Die Datei '" + Where() + "' ist nicht lesbar: " + Reason(errno) + ".";
        ::close(fd);
        return std::nullopt;
      }
      if (n == 0) break;
      text.append(buffer.data(), static_cast<std::size_t>(n));
      if (text.size() > kLargestFile) break;  // left to the parser to refuse
    }
    ::close(fd);
    return text;
  }

  // A new file in its place, so that a pulled plug leaves the old one or
  // the new one.
  bool Write(const std::string& text, std::string* problem) override {
    const std::string temporary = Where() + ".new";
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    int error = 0;
    if (fd < 0) {
      error = errno;
    } else {
      if (!WriteAll(fd, text) || ::fsync(fd) != 0) error = errno != 0 ? errno : EIO;
      if (::close(fd) != 0 && error == 0) error = errno;
      if (error == 0 && ::rename(temporary.c_str(), Where().c_str()) != 0) error = errno;
      if (error != 0) ::unlink(temporary.c_str());
    }
    if (error == 0) return true;
    *problem = "Die Datei '" + Where() + "' kann nicht geschrieben werden: " + Reason(error) + ".";
    return false;
  }

  std::string Where() const override { return m_folder + "/letters"; }

 private:
  std::string m_folder;
  int m_lock;
};

}  // namespace

std::string LetterFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return std::string(state) + "/ravik1";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/state/ravik1";
  return {};
}

std::unique_ptr<drives::LetterStore> LockLetterFile(const std::string& folder, std::string* problem,
                                                    int waitMs) {
  if (folder.empty() || folder[0] != '/') {
    *problem =
        "Es gibt keinen Ordner für die Laufwerksbuchstaben (weder XDG_STATE_HOME noch HOME).";
    return nullptr;
  }
  if (const int error = MakeFolders(folder)) {
    *problem = "Der Ordner '" + folder + "' kann nicht angelegt werden: " + Reason(error) + ".";
    return nullptr;
  }
  const std::string lockPath = folder + "/letters.lock";
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    const int error = errno;  // a read-only folder may still hold the file to lock
    fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    errno = error;
  }
  if (fd < 0) {
    *problem = "Die Datei '" + lockPath + "' kann nicht angelegt werden: " + Reason(errno) + ".";
    return nullptr;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
      const int error = errno;
      ::close(fd);
      *problem =
          error == EWOULDBLOCK
              ? "Die Datei '" + folder + "/letters' ist von einem anderen Programm gesperrt."
              : "Die Datei '" + lockPath + "' kann nicht gesperrt werden: " + Reason(error) + ".";
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::make_unique<LetterFile>(folder, fd);
}

}  // namespace platform::sys
