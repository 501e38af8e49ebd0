// A file's folder on the volume its path was mapped to, held open: every
// later step works relative to that folder, so a folder renamed or swapped
// for a link meanwhile cannot send a read or a write anywhere else.
#pragma once

#include <sys/stat.h>

#include <string>
#include <utility>

namespace platform::sys {

// Owns one file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : m_fd(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return m_fd; }
  int Release() { return std::exchange(m_fd, -1); }
  void Reset() noexcept;

 private:
  int m_fd = -1;
};

// Why a link on the way was not followed.
enum class LinkRefusal {
  none,
  offVolume,     // it leads off the volume (another device, or above its root)
  sharedFolder,  // another user's link in a world-writable sticky folder
  notOwners,     // another user's link, leading to what that user does not own
};

struct VolumeFile {
  UniqueFd folder;                          // the file's folder
  std::string name;                         // the file's name in it
  bool exists = false;                      // whether that name is taken
  struct stat entry {};                     // what the name is, not followed; valid when exists
  LinkRefusal refused = LinkRefusal::none;  // set when a link stopped the open
};

// Links are followed only as the kernel's own link protection
// (fs.protected_symlinks) lets this process follow them, whatever the
// system has it set to and root included: a link that is not this user's
// own is not followed out of a world-writable sticky folder unless the
// folder's owner made it. Beyond that, a link that is not this user's own
// leads only to what its owner owns, so nobody's link makes this program
// write where its maker could not. A refused link gives EACCES.

// Opens the folder of path, which lies under root, the mount point of the
// volume. No folder on the way may be a link, and every one must be on
// the root's device. A file that is a symbolic link is followed only as
// far as it stays under root on that device (a link leading elsewhere
// gives EXDEV, so nothing off the volume is touched), and only as the
// protection above lets it. A link leads only to a file that is there.
// With Links::asNames a link in the last place is left as the name it is.
// Returns 0 or an errno.
enum class Links { follow, asNames };
int OpenOnVolume(const std::string& root, const std::string& path, VolumeFile* file,
                 Links links = Links::follow);

// A file of this machine by its own absolute path, on whatever mount holds
// it: *resolved is path with the links among its folders followed (by the
// protection above, wherever they lead) and its last name kept, *mountTop
// the mount point of the mount its folder lies on. Returns 0 or an errno;
// *refused says why a link stopped it.
int FollowLocalPath(const std::string& path, std::string* resolved, std::string* mountTop,
                    LinkRefusal* refused);

}  // namespace platform::sys
