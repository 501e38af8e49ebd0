#include "platform/drives/DriveLetters.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "platform/Drives.h"

namespace platform::drives {
namespace {

using namespace std::string_view_literals;

template <std::size_t N>
bool IsOneOf(std::string_view value, const std::array<std::string_view, N>& set) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

// Kernel and service file systems: nothing a person stores on.
constexpr std::array kPseudoFileSystems{
    "proc"sv,      "sysfs"sv,       "devtmpfs"sv,    "devpts"sv,          "cgroup"sv,
    "cgroup2"sv,   "securityfs"sv,  "debugfs"sv,     "tracefs"sv,         "pstore"sv,
    "bpf"sv,       "configfs"sv,    "fusectl"sv,     "mqueue"sv,          "hugetlbfs"sv,
    "autofs"sv,    "binfmt_misc"sv, "efivarfs"sv,    "rpc_pipefs"sv,      "nsfs"sv,
    "selinuxfs"sv, "nfsd"sv,        "fuse.portal"sv, "fuse.gvfsd-fuse"sv, "fuse.lxcfs"sv,
};

// Images that are only ever read: snaps, system images.
constexpr std::array kReadOnlyImages{"squashfs"sv, "erofs"sv, "cramfs"sv};

constexpr std::array kNetworkFileSystems{
    "nfs"sv,           "nfs4"sv,        "cifs"sv,      "smb3"sv,           "smbfs"sv,
    "ncpfs"sv,         "9p"sv,          "afs"sv,       "ceph"sv,           "coda"sv,
    "glusterfs"sv,     "lustre"sv,      "virtiofs"sv,  "vboxsf"sv,         "davfs"sv,
    "fuse.sshfs"sv,    "fuse.rclone"sv, "fuse.s3fs"sv, "fuse.glusterfs"sv, "fuse.curlftpfs"sv,
    "fuse.smbnetfs"sv, "fuse.davfs2"sv, "fuse.ceph"sv,
};

constexpr std::array kCdFileSystems{"iso9660"sv, "udf"sv};
constexpr std::array kRamFileSystems{"tmpfs"sv, "ramfs"sv, "rootfs"sv};

// Places of the system's own mounts. /run/media is where desktops mount
// sticks, so it is taken out of /run below.
constexpr std::array kSystemFolders{"/proc"sv, "/sys"sv, "/dev"sv, "/run"sv, "/boot"sv, "/efi"sv};
constexpr std::array kMediaFolders{"/media"sv, "/run/media"sv, "/mnt"sv};

template <std::size_t N>
bool IsWithinAny(std::string_view path, const std::array<std::string_view, N>& folders) {
  return std::any_of(folders.begin(), folders.end(),
                     [&](std::string_view folder) { return IsPathWithin(path, folder); });
}

UINT TypeOf(const MountEntry& mount, const std::optional<BlockDeviceInfo>& device) {
  if (IsOneOf(mount.fsType, kNetworkFileSystems)) return DRIVE_REMOTE;
  if (IsOneOf(mount.fsType, kCdFileSystems)) return DRIVE_CDROM;
  if (IsOneOf(mount.fsType, kRamFileSystems)) return DRIVE_RAMDISK;
  if (!device) return DRIVE_FIXED;  // a local file system of no device, like an overlay root
  const std::string_view disk = device->disk;
  if (disk.empty()) return DRIVE_UNKNOWN;
  if (disk.starts_with("sr")) return DRIVE_CDROM;
  if (disk.starts_with("zram") || disk.starts_with("ram")) return DRIVE_RAMDISK;
  if (device->removable) return DRIVE_REMOVABLE;
  return DRIVE_FIXED;
}

// Order of the kinds among the letters from D: on.
int RankOf(UINT type) {
  switch (type) {
    case DRIVE_REMOVABLE:
      return 0;
    case DRIVE_CDROM:
      return 1;
    case DRIVE_FIXED:
      return 2;
    case DRIVE_UNKNOWN:
      return 3;
    case DRIVE_RAMDISK:
      return 4;
    default:
      return 5;  // remote
  }
}

// Whether a mount may get a letter at all, by what the table alone says.
bool MayGetLetter(const MountEntry& mount) {
  if (IsWithinAny(mount.mountPoint, kSystemFolders) &&
      !IsPathWithin(mount.mountPoint, "/run/media")) {
    return false;
  }
  if (IsOneOf(mount.fsType, kPseudoFileSystems) || IsOneOf(mount.fsType, kReadOnlyImages)) {
    return false;
  }
  return mount.root == "/";  // a bind mount of a folder shows a part of a volume lettered elsewhere
}

std::pair<unsigned, unsigned> DeviceKey(const MountEntry& mount) {
  return {mount.major, mount.minor};
}

// What tells one volume from another between two calls: where it is
// mounted and what is mounted there.
std::string VolumeKey(const MountEntry& mount) {
  std::string key = mount.mountPoint;
  for (const std::string* part : {&mount.source, &mount.root}) {
    key.push_back('\n');
    key.append(*part);
  }
  return key;
}

}  // namespace

std::vector<Drive> ListDrives(const VolumeSource& volumes) {
  const std::vector<MountEntry> mounts = VisibleMounts(ParseMountInfo(volumes.MountInfo()));
  std::vector<Drive> drives;
  std::set<std::pair<unsigned, unsigned>> lettered;

  const auto root = std::find_if(mounts.rbegin(), mounts.rend(),
                                 [](const MountEntry& m) { return m.mountPoint == "/"; });
  if (root != mounts.rend()) {
    drives.push_back(Drive{'C', TypeOf(*root, volumes.BlockDevice(*root)), *root});
    lettered.insert(DeviceKey(*root));
  }

  std::vector<Drive> others;
  for (const MountEntry& mount : mounts) {
    if (mount.mountPoint == "/" || !MayGetLetter(mount)) continue;
    const std::optional<BlockDeviceInfo> device = volumes.BlockDevice(mount);
    const UINT type = TypeOf(mount, device);
    // Network volumes anywhere, anything in the media folders, and real
    // block devices wherever they are mounted.
    if (type == DRIVE_REMOTE || IsWithinAny(mount.mountPoint, kMediaFolders) || device) {
      others.push_back(Drive{0, type, mount});
    }
  }
  // Sticks nobody has mounted yet, unless a mount shows them already.
  std::set<std::string> mountedSources;
  for (const MountEntry& mount : mounts) mountedSources.insert(mount.source);
  for (const MountEntry& volume : volumes.Unmounted()) {
    if (volume.mountPoint.empty() && !mountedSources.contains(volume.source)) {
      others.push_back(Drive{0, DRIVE_REMOVABLE, volume});
    }
  }
  std::stable_sort(others.begin(), others.end(), [](const Drive& a, const Drive& b) {
    const int rankA = RankOf(a.type), rankB = RankOf(b.type);
    if (rankA != rankB) return rankA < rankB;
    const bool unmountedA = a.mount.mountPoint.empty(), unmountedB = b.mount.mountPoint.empty();
    if (unmountedA != unmountedB) return unmountedB;
    return unmountedA ? a.mount.source < b.mount.source : a.mount.mountPoint < b.mount.mountPoint;
  });

  // A volume mounted twice keeps the letter of its first place.
  std::erase_if(others, [&](const Drive& drive) {
    return !drive.mount.mountPoint.empty() && !lettered.insert(DeviceKey(drive.mount)).second;
  });

  // Volumes lettered before keep their letters. The new ones, in the order
  // above, take the first letters no volume has had from this source; only
  // when none is left, the first free ones.
  VolumeSource::LetterMemory& memory = volumes.Letters();
  std::array<bool, 26> held{};  // by letter, A: first
  const auto index = [](char letter) { return static_cast<std::size_t>(letter - 'A'); };
  held[index('C')] = true;
  for (Drive& drive : others) {
    const auto it = memory.given.find(VolumeKey(drive.mount));
    if (it != memory.given.end() && it->second >= 'D' && it->second <= 'Z' &&
        !held[index(it->second)]) {
      drive.letter = it->second;
      held[index(drive.letter)] = true;
    }
  }
  const auto firstLetter = [&](bool neverUsed) -> char {
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
      if (!held[index(letter)] && !(neverUsed && memory.used[index(letter)])) return letter;
    }
    return 0;
  };
  for (Drive& drive : others) {
    if (drive.letter != 0) continue;
    char letter = firstLetter(true);
    if (letter == 0) letter = firstLetter(false);
    if (letter == 0) break;
    drive.letter = letter;
    held[index(letter)] = true;
  }
  std::erase_if(others, [](const Drive& drive) { return drive.letter == 0; });
  std::sort(others.begin(), others.end(),
            [](const Drive& a, const Drive& b) { return a.letter < b.letter; });

  memory.given.clear();  // volumes that went away are forgotten; their letters stay used
  for (Drive& drive : others) {
    memory.given[VolumeKey(drive.mount)] = drive.letter;
    memory.used[index(drive.letter)] = true;
    drives.push_back(std::move(drive));
  }
  return drives;
}

std::string VolumeSource::Mount(const MountEntry&, int* error) const {
  *error = ENODEV;  // nothing here can mount
  return {};
}

std::string MountDrive(const Drive& drive, const VolumeSource& volumes, int* error) {
  std::string mountPoint = volumes.Mount(drive.mount, error);
  if (mountPoint.empty()) return {};
  MountEntry mounted = drive.mount;
  mounted.mountPoint = mountPoint;
  mounted.root.assign(1, '/');  // the whole file system
  volumes.Letters().given[VolumeKey(mounted)] = drive.letter;
  return mountPoint;
}

const Drive* DriveTable::Find(char letter) const {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  for (const Drive& drive : m_drives) {
    if (drive.letter == letter) return &drive;
  }
  return nullptr;
}

const Drive* DriveTable::FindRoot(const char* root) const {
  if (root == nullptr || root[0] == '\0' || root[1] != ':' || root[2] != '\0') return nullptr;
  return Find(root[0]);
}

std::optional<Drive> FindDrive(char letter, const VolumeSource& volumes) {
  const DriveTable table(volumes);
  const Drive* drive = table.Find(letter);
  return drive ? std::optional<Drive>(*drive) : std::nullopt;
}

std::optional<Drive> FindDriveOfRoot(const char* root, const VolumeSource& volumes) {
  const DriveTable table(volumes);
  const Drive* drive = table.FindRoot(root);
  return drive ? std::optional<Drive>(*drive) : std::nullopt;
}

}  // namespace platform::drives
