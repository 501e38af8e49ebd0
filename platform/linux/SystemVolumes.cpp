/*
 * Answers the drive code's questions about the running machine's volumes. It takes the mount table
 * from /proc/self/mountinfo, the disk and removability from sysfs, and labels and identities from
 * a file-system ioctl, the udev links under /dev/disk and sysfs sizes. When those give nothing and
 * g_volumeService is set, that service is asked instead. Only the service lists unmounted
 * removable volumes, and it mounts them when set. DeviceNumber turns a mount entry into the dev_t
 * on which the sysfs and /dev/disk lookups are keyed. SystemVolumeSource hands out one shared
 * MachineVolumes object.
 */
#include "platform/linux/SystemVolumes.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/linux/LetterFile.h"

namespace platform::sys {
namespace {

using drives::BlockDeviceInfo;
using drives::MountEntry;
using drives::VolumeSource;

// Closes the descriptor it holds when it goes out of scope; a negative one is left alone.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : m_fd(fd) {}
  ~UniqueFd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return m_fd; }

 private:
  int m_fd;
};

// Reads to end of file. Returns "" when the file cannot be opened, and what was read so far when a
// read fails. O_NONBLOCK keeps the open from waiting on a FIFO.
std::string ReadWholeFile(const char* path) {
  UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  std::string text;
  if (fd.get() < 0) return text;
  std::array<char, 8192> buffer;
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return text;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Follows every symlink, so /sys/dev/block/M:m becomes the device's folder under /sys/devices.
// Returns "" when the path does not resolve.
std::string RealPath(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

// The text after the last slash, or the whole path when it has none.
std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The device number of the volume's block device. The source path wins
// over the number in the mount table, which for btrfs is an anonymous one.
// Only device paths are looked at: the source of a share (//srv/share)
// names no local file.
std::optional<dev_t> DeviceNumber(const MountEntry& mount) {
  struct stat st;
  if (mount.source.starts_with("/dev/") && ::stat(mount.source.c_str(), &st) == 0 &&
      S_ISBLK(st.st_mode)) {
    return st.st_rdev;
  }
  // The mount table's numbers are the fallback; a major of 0 is taken as no device.
  if (mount.major != 0) return makedev(mount.major, mount.minor);
  return std::nullopt;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// udev writes the unsafe bytes of a label in a by-label name as \xNN.
std::string DecodeUdevName(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // A backslash counts only when x and two hex digits follow it, all inside the name:
    // "My\x20Stick" gives "My Stick". Any other backslash is kept as it is.
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
        HexDigit(name[i + 2]) >= 0 && HexDigit(name[i + 3]) >= 0) {
      out.push_back(static_cast<char>(HexDigit(name[i + 2]) * 16 + HexDigit(name[i + 3])));
      i += 3;
    } else {
      out.push_back(name[i]);
    }
  }
  return out;
}

std::string LabelFromIoctl(const std::string& mountPoint, bool* answered) {
  UniqueFd fd(::open(mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
  // The buffer starts zero-filled, so a shorter label ends in a NUL. The length loop below also
  // stops at the buffer's end when there is no NUL.
  std::array<char, FSLABEL_MAX> label{};
  *answered = fd.get() >= 0 && ::ioctl(fd.get(), FS_IOC_GETFSLABEL, label.data()) == 0;
  if (!*answered) return {};
  std::size_t length = 0;
  while (length < label.size() && label[length] != '\0') ++length;
  return std::string(label.data(), length);
}

// The name of the link in a /dev/disk folder (by-label, by-uuid) that
// leads to device, udev's escapes undone; "" when there is none.
std::string NameOfDeviceLink(const char* kFolder, dev_t device) {
  const auto closeDir = [](DIR* d) { ::closedir(d); };
  const std::unique_ptr<DIR, decltype(closeDir)> dir(::opendir(kFolder), closeDir);
  if (!dir) return {};
  // The first link whose target is a block device with that number wins; stat follows the link.
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    const std::string link = std::string(kFolder) + "/" + name;
    if (::stat(link.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == device) {
      return DecodeUdevName(name);
    }
  }
  return {};
}

class MachineVolumes final : public VolumeSource {
 public:
  std::string MountInfo() const override { return ReadWholeFile("/proc/self/mountinfo"); }

  std::optional<BlockDeviceInfo> BlockDevice(const MountEntry& mount) const override {
    const std::optional<dev_t> device = DeviceNumber(mount);
    if (!device) return std::nullopt;
    BlockDeviceInfo info;
    const std::string sysPath = RealPath("/sys/dev/block/" + std::to_string(major(*device)) + ":" +
                                         std::to_string(minor(*device)));
    if (sysPath.empty()) return info;  // a block device the kernel tells nothing of
    // A partition's removable flag is on its disk, the folder above it.
    const std::string diskPath =
        FileExists(sysPath + "/partition") ? sysPath.substr(0, sysPath.rfind('/')) : sysPath;
    // For a partition, sysPath ends e.g. in .../block/sdb/sdb1, which has a partition file, so the
    // disk folder is .../block/sdb and disk becomes "sdb". A whole disk is its own folder.
    info.disk = BaseName(diskPath);
    // A device under a USB or MMC path counts as removable even when the disk's flag reads 0.
    info.removable = ReadWholeFile((diskPath + "/removable").c_str()).starts_with('1') ||
                     sysPath.find("/usb") != std::string::npos ||
                     sysPath.find("/mmc") != std::string::npos;
    return info;
  }

  std::string Label(const MountEntry& mount) const override {
    bool answered = false;
    // The order is the ioctl first, then the by-label link only when the ioctl gave no answer. The
    // service comes last, only if the label is still empty and the source is a device path. A
    // label from the ioctl, even an empty one, is final.
    std::string label = LabelFromIoctl(mount.mountPoint, &answered);
    if (!answered) {
      if (const std::optional<dev_t> device = DeviceNumber(mount)) {
        label = NameOfDeviceLink("/dev/disk/by-label", *device);
      }
    }
    // Without udev (no /dev/disk/by-label), the desktop's service may know.
    if (!answered && label.empty() && g_volumeService && mount.source.starts_with("/dev/")) {
      label = g_volumeService->Label(mount.source);
    }
    // FAT pads its labels with spaces; Windows shows them without.
    while (!label.empty() && label.back() == ' ') label.pop_back();
    return label;
  }

  std::string Identity(const MountEntry& mount) const override {
    // A source outside /dev with no device numbers, such as a network share, has no identity.
    if (!mount.source.starts_with("/dev/") && mount.major == 0) return {};
    std::optional<dev_t> device = DeviceNumber(mount);
    // The UUID comes from the by-uuid link; the service is asked only when the link gives none.
    std::string uuid = device ? NameOfDeviceLink("/dev/disk/by-uuid", *device) : std::string();
    if (uuid.empty() && g_volumeService && mount.source.starts_with("/dev/")) {
      uuid = g_volumeService->Uuid(mount.source);
    }
    std::uint64_t size = 0;
    if (device) {
      const std::string sizeFile = "/sys/dev/block/" + std::to_string(major(*device)) + ":" +
                                   std::to_string(minor(*device)) + "/size";
      // sysfs gives the size in 512-byte sectors, so 15633408 becomes 8004304896 bytes. A missing
      // file reads as 0.
      size = std::strtoull(ReadWholeFile(sizeFile.c_str()).c_str(), nullptr, 10) * 512;  // sectors
    }
    if (size == 0 && g_volumeService && mount.source.starts_with("/dev/")) {
      size = g_volumeService->Size(mount.source);
    }
    if (uuid.empty() && size == 0) return {};  // nothing to tell it by but its place
    // Built from the UUID, the trimmed label and the byte size; only the UUID and the size are
    // never both missing here.
    return drives::VolumeIdentity(uuid, Label(mount), size);
  }

  std::unique_ptr<drives::LetterStore> LockLetters(std::string* problem) const override {
    // The lock is taken through LockLetterFile on LetterFolder, and problem is passed through for
    // it to fill.
    return LockLetterFile(LetterFolder(), problem);
  }

  std::vector<MountEntry> Unmounted() const override {
    std::vector<MountEntry> entries;
    if (!g_volumeService) return entries;
    for (const VolumeService::Volume& volume : g_volumeService->RemovableVolumes()) {
      // A volume that is not mounted is known only by its device and file-system type; the entry's
      // other fields keep their defaults.
      if (!volume.mounted) entries.push_back({.fsType = volume.fsType, .source = volume.device});
    }
    return entries;
  }

  std::string Mount(const MountEntry& volume, int* error) const override {
    // Without the service, the base class's Mount answers.
    if (!g_volumeService) return VolumeSource::Mount(volume, error);
    return g_volumeService->Mount(volume.source, error);
  }

  bool HasRoot() const override { return true; }

  std::string WorkingDirectory() const override {
    // getcwd with a null buffer allocates one of the needed size, which is freed here. Returns ""
    // when the folder cannot be named.
    const std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    return cwd ? std::string(cwd.get()) : std::string();
  }
};

}  // namespace

const VolumeSource& SystemVolumeSource() {
  // Built on the first call, with thread-safe initialization, and shared by every caller after
  // that.
  static const MachineVolumes machine;
  return machine;
}

}  // namespace platform::sys
