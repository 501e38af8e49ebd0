/*
 * Swaps the volume source in platform::sys::g_volumes and restores the previous one when the guard
 * dies, so guards nest.
 */
#include <utility>

#include "platform/linux/SystemVolumes.h"
#include "platform/testing/FakeVolumes.h"

namespace platform::seam {

ScopedVolumeSource::ScopedVolumeSource(const VolumeSource& source)
    : m_previous(std::exchange(platform::sys::g_volumes, &source)) {}

ScopedVolumeSource::~ScopedVolumeSource() {
  platform::sys::g_volumes = m_previous;
}

}  // namespace platform::seam
