// A child process that is root of a user and mount namespace of its own:
// it may mount tmpfs sticks and bind folders without any privilege, and
// nothing it mounts reaches the test process or the machine. Linux only.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace systest {

// Makes the calling process root of a user and mount namespace of its own
// whose mounts are private to it; the step the machine refused, or nullptr.
inline const char* EnterMountNamespace() {
  const auto writeProcFile = [](const char* file, const std::string& text) {
    const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (fd >= 0) ::close(fd);
    return ok;
  };
  const std::string uid = std::to_string(::getuid()), gid = std::to_string(::getgid());
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return "unshare";
  writeProcFile("/proc/self/setgroups", "deny");
  if (!writeProcFile("/proc/self/uid_map", "0 " + uid + " 1") ||
      !writeProcFile("/proc/self/gid_map", "0 " + gid + " 1")) {
    return "uid_map";
  }
  // Nothing mounted here may reach the test process.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "private mounts";
  return nullptr;
}

// The child's status where the machine grants no such namespace; a part
// returns it as well when a mount it needs is refused.
inline constexpr int kNoNamespace = 77;
// The child's status when its part threw.
inline constexpr int kPartThrew = 99;

// Runs part in a child process inside a mount namespace of its own and
// hands back the status part returned (0 to 255): kNoNamespace where the
// machine grants none, -1 (with a failure added) where the child did not
// run or did not end by itself. The child is a copy of the test process
// and ends without running any destructor, so the test cleans up as usual.
inline int InMountNamespace(const std::function<int()>& part) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return -1;
  }
  if (child == 0) {
    if (EnterMountNamespace() != nullptr) ::_exit(kNoNamespace);
    int status = 0;
    try {
      status = part();
    } catch (...) {
      status = kPartThrew;
    }
    ::_exit(status);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) {
    ADD_FAILURE() << "waitpid: " << std::strerror(errno);
    return -1;
  }
  if (!WIFEXITED(status)) {
    ADD_FAILURE() << "the child ended by signal " << WTERMSIG(status);
    return -1;
  }
  return WEXITSTATUS(status);
}

}  // namespace systest
