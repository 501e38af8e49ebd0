// The layer's drive services over the mounted volumes.
#include "platform/Drives.h"

#include <cerrno>
#include <memory>

#include "platform/drives/DriveLetters.h"
#include "platform/drives/VolumeLabel.h"
#include "platform/linux/SystemVolumes.h"

// volumes is a reference, so the source must outlive the snapshot; table is the look taken when
// the snapshot was made.
struct DriveSnapshot::State {
  const platform::drives::VolumeSource& volumes;
  platform::drives::DriveTable table;

  // The run's pinned look where one is kept for these volumes: it learns
  // where a stick went that was mounted after the snapshot was made.
  const platform::drives::DriveTable& Table() const {
    // The pinned look is found by the address of this volume source.
    const platform::drives::DriveTable* pinned = platform::drives::PinnedLook(&volumes);
    return pinned ? *pinned : table;
  }
};

DriveSnapshot::DriveSnapshot() {
  if (const DriveSnapshot* pinned = PinnedDriveSnapshot()) {
    // Copies the pinned snapshot's state: the same volume source and a copy of its table.
    m_state = std::make_unique<State>(*pinned->m_state);  // the run's one look
    return;
  }
  const platform::drives::VolumeSource& volumes = platform::sys::CurrentVolumeSource();
  // Without a pinned snapshot, a fresh table over the running system's volumes.
  m_state = std::make_unique<State>(State{volumes, platform::drives::DriveTable(volumes)});
}

DriveSnapshot::~DriveSnapshot() = default;

UINT DriveSnapshot::GetDriveTypeA(const char* root) const {
  const platform::drives::Drive* drive = m_state->Table().FindRoot(root);
  return drive ? drive->type : DRIVE_NO_ROOT_DIR;
}

std::string DriveSnapshot::QueryVolumeLabel(const char* root) const {
  const platform::drives::Drive* drive = m_state->Table().FindRoot(root);
  // The label is read from the volume source at each call, not kept in the table.
  return drive ? platform::drives::DriveBoxLabel(m_state->volumes.Label(drive->mount))
               : std::string();
}

std::string DriveSnapshot::QueryMountPoint(const char* root) const {
  const platform::drives::Drive* drive = m_state->Table().FindRoot(root);
  // Empty for a drive whose volume is not mounted yet.
  return drive ? drive->mount.mountPoint : std::string();
}

std::vector<DriveSnapshot::UnletteredVolume> DriveSnapshot::UnletteredVolumes() const {
  std::vector<UnletteredVolume> volumes;
  for (const platform::drives::Drive& drive : m_state->Table().Report().unlettered) {
    volumes.push_back({drive.mount.mountPoint, drive.mount.source,
                       platform::drives::DriveBoxLabel(m_state->volumes.Label(drive.mount))});
  }
  return volumes;
}

std::string DriveSnapshot::LetterMemoryProblem() const {
  return m_state->Table().Report().problem;
}

std::string MountDriveVolume(const char* root, int* error) {
  // A new snapshot per call, so it sees the pinned look or the present volumes.
  const DriveSnapshot drives;
  const platform::drives::Drive* drive = drives.m_state->Table().FindRoot(root);
  if (!drive) {
    *error = ENOENT;
    return {};
  }
  // An already mounted drive is returned as it is; only an unmounted one is mounted, with
  // MountDrive setting *error on failure.
  if (!drive->mount.mountPoint.empty()) return drive->mount.mountPoint;
  return platform::drives::MountDrive(*drive, drives.m_state->volumes, error);
}

std::string VolumeServiceProblem() {
  // Empty when no volume service exists.
  return platform::sys::g_volumeService ? platform::sys::g_volumeService->Problem() : std::string();
}
