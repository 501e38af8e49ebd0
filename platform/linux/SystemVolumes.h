// The mounted volumes the Linux drive and file services work over.
#pragma once

#include "platform/drives/VolumeSource.h"

namespace platform::sys {

// The running machine: /proc/self/mountinfo, /sys, the labels.
const drives::VolumeSource& SystemVolumeSource();

// The volumes the services use: the machine's, unless a test has put a
// made-up set in its place.
inline const drives::VolumeSource* g_volumes = nullptr;
inline const drives::VolumeSource& CurrentVolumeSource() {
  return g_volumes ? *g_volumes : SystemVolumeSource();
}

}  // namespace platform::sys
