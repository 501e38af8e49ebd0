// The desktop's volume service over the system bus (udisks2).
#pragma once

#include "platform/linux/SystemVolumes.h"

namespace platform::sys {

// Answers nothing where there is no system bus or no udisks2 on it; never
// starts the service and never waits long for it.
const VolumeService& UdisksVolumeService();

// For a program without a window: makes udisks2 the service the drive
// services ask (g_volumeService), with the QCoreApplication the bus needs
// when the program has none.
void UseUdisksVolumeService();

}  // namespace platform::sys
