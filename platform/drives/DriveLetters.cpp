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

// What tells a volume of no device from another: where it is mounted and
// what is mounted there.
std::string VolumeKey(const MountEntry& mount) {
  std::string key = mount.mountPoint;
  for (const std::string* part : {&mount.source, &mount.root}) {
    key.push_back('\n');
    key.append(*part);
  }
  return key;
}

}  // namespace

std::vector<Drive> ListDrives(const VolumeSource& volumes, LetterReport* report) {
  const std::vector<MountEntry> mounts = VisibleMounts(ParseMountInfo(MountInfoOf(volumes)));
  std::vector<Drive> drives;
  std::set<std::pair<unsigned, unsigned>> lettered;

  const auto root = std::find_if(mounts.rbegin(), mounts.rend(),
                                 [](const MountEntry& m) { return m.mountPoint == "/"; });
  if (root != mounts.rend()) {
    drives.push_back(Drive{'C', TypeOf(*root, volumes.BlockDevice(*root)), *root});
    lettered.insert(DeviceKey(*root));
  } else if (volumes.HasRoot()) {
    // A chroot into a folder shows no mount at "/"; the root is there all
    // the same, a part of some volume, and C: as always.
    drives.push_back(Drive{'C', DRIVE_FIXED, MountEntry{.mountPoint = "/"}});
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

  // Letters by what tells each volume from any other, kept for all
  // processes where the source keeps them. A volume that two others seem
  // to be (copies of one stick image share their serial) is told apart by
  // its place in the order.
  std::vector<std::string> identities;
  std::map<std::string, int> seen;
  for (const Drive& drive : others) {
    std::string identity = volumes.Identity(drive.mount);
    if (identity.empty()) identity = "at " + VolumeKey(drive.mount);
    const int count = ++seen[identity];
    if (count > 1) identity += " #" + std::to_string(count);
    identities.push_back(std::move(identity));
  }
  std::string problem;
  LetterBook& book = volumes.Letters();
  bool& own = volumes.LettersAreOwn();
  std::unique_ptr<LetterStore> store = volumes.LockLetters(&problem);
  bool unread = store == nullptr && !problem.empty();
  if (store) {
    std::optional<LetterBook> kept;
    if (const std::optional<std::string> text = store->Read(&problem)) {
      kept = text->empty() ? LetterBook{} : ParseLetterBook(*text);
      if (!kept) {
        problem = "Die Datei '" + store->Where() +
                  "' ist beschädigt; wird sie gelöscht, legt das Programm sie neu an.";
      }
    }
    if (kept) {
      // Letters this process gave on its own (or before anything was
      // kept) stay with the volumes that are here: the person has seen them.
      if (own || kept->volumes.empty()) KeepPresentLetters(*kept, book, identities);
      book = std::move(*kept);
    } else {
      store.reset();
      unread = true;
    }
  }
  std::vector<char> letters;
  const bool changed = AssignLetters(book, identities, &letters);
  if (store) {
    if (changed || own) own = !store->Write(FormatLetterBook(book), &problem);
  } else if (!problem.empty()) {
    own = true;
  }

  std::vector<Drive> unlettered;
  for (std::size_t i = 0; i < others.size(); ++i) {
    others[i].letter = letters[i];
    if (letters[i] == 0) unlettered.push_back(others[i]);
  }
  std::erase_if(others, [](const Drive& drive) { return drive.letter == 0; });
  std::sort(others.begin(), others.end(),
            [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
  for (Drive& drive : others) drives.push_back(std::move(drive));
  if (report) {
    report->unlettered = std::move(unlettered);
    report->problem = std::move(problem);
    report->lettersUnread = unread;
  }
  return drives;
}

std::string VolumeSource::Identity(const MountEntry&) const {
  return {};
}

std::unique_ptr<LetterStore> VolumeSource::LockLetters(std::string*) const {
  return nullptr;  // letters of this source alone
}

std::string VolumeSource::Mount(const MountEntry&, int* error) const {
  *error = ENODEV;  // nothing here can mount
  return {};
}

namespace {

struct LookPin {
  bool living = false;
  const VolumeSource* source = nullptr;  // whose look is kept
  std::optional<DriveTable> look = {};
  std::optional<std::string> mountInfo = {};  // the reading the look came from
};

LookPin& Pin() {
  static LookPin pin;
  return pin;
}

}  // namespace

DriveTable::DriveTable(const VolumeSource& volumes) {
  LookPin& pin = Pin();
  if (pin.living && pin.look && pin.source == &volumes) {
    *this = *pin.look;
    return;
  }
  m_drives = ListDrives(volumes, &m_report);
  if (pin.living && !pin.look && (pin.source == nullptr || pin.source == &volumes)) {
    pin.source = &volumes;
    pin.look = *this;
  }
}

std::string MountInfoOf(const VolumeSource& volumes) {
  LookPin& pin = Pin();
  if (!pin.living) return volumes.MountInfo();
  if (pin.source != nullptr && pin.source != &volumes) return volumes.MountInfo();
  if (!pin.mountInfo) {
    pin.source = &volumes;
    pin.mountInfo = volumes.MountInfo();
  }
  return *pin.mountInfo;
}

DriveLookPin::DriveLookPin() {
  Pin() = LookPin{.living = true};
}

DriveLookPin::~DriveLookPin() {
  Pin() = LookPin{};
}

const DriveTable* PinnedLook(const VolumeSource* volumes) {
  const LookPin& pin = Pin();
  if (!pin.living || !pin.look || (volumes && volumes != pin.source)) return nullptr;
  return &*pin.look;
}

// The volume keeps its letter once mounted: its identity stays the same.
std::string MountDrive(const Drive& drive, const VolumeSource& volumes, int* error) {
  std::string mountPoint = volumes.Mount(drive.mount, error);
  LookPin& pin = Pin();
  if (!mountPoint.empty() && pin.living && pin.look && pin.source == &volumes) {
    for (Drive& pinned : pin.look->m_drives) {
      if (pinned.letter == drive.letter && pinned.mount.source == drive.mount.source &&
          pinned.mount.mountPoint.empty()) {
        pinned.mount.mountPoint = mountPoint;
      }
    }
  }
  return mountPoint;
}

const Drive* DriveTable::Find(char letter) const {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  for (const Drive& drive : m_drives) {
    if (drive.letter == letter && letter != 0) return &drive;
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
