// The desktop's volume service over the system bus (udisks2).
#pragma once

#include "platform/linux/SystemVolumes.h"

namespace platform::sys {

// Answers nothing where there is no system bus or no udisks2 on it; never
// starts the service. Connecting and the questions share a second; past
// it the service answers nothing more and Problem() says why.
const VolumeService& UdisksVolumeService();

// Makes udisks2 the service the drive services ask (g_volumeService).
void UseUdisksVolumeService();

}  // namespace platform::sys
