#include "platform/linux/UdisksService.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/linux/SystemBus.h"
#include "platform/linux/UdisksObjects.h"

namespace platform::sys {
namespace {

using Clock = SystemBus::Clock;
using Outcome = SystemBus::Outcome;

constexpr std::string_view kService = "org.freedesktop.UDisks2";

// The drives must not wait on the desktop's service: connecting and every
// question asked share one second; a bus or a service that has not
// answered within it is not asked again. A program that runs long (the
// window) gets the second anew each minute.
constexpr auto kBudget = std::chrono::seconds(1);
constexpr auto kBudgetPeriod = std::chrono::minutes(1);
// Mounting is work on the stick a person asked for, and may take a moment;
// it is asked only of a service that has answered in time.
constexpr auto kMountTime = std::chrono::seconds(15);

class Udisks final : public VolumeService {
 public:
  std::vector<Volume> RemovableVolumes() const override {
    std::vector<Volume> volumes;
    for (const UdisksBlock& block : Blocks()) {
      if (block.hasFilesystem && block.removable) {
        volumes.push_back({block.device, block.fsType, block.label, block.mounted});
      }
    }
    return volumes;
  }

  std::string Label(const std::string& device) const override {
    const std::optional<UdisksBlock> block = BlockOf(device);
    return block ? block->label : std::string();
  }

  std::string Uuid(const std::string& device) const override {
    const std::optional<UdisksBlock> block = BlockOf(device);
    return block ? block->uuid : std::string();
  }

  std::uint64_t Size(const std::string& device) const override {
    const std::optional<UdisksBlock> block = BlockOf(device);
    return block ? block->size : 0;
  }

  std::string Mount(const std::string& device, int* error) const override {
    const std::optional<UdisksBlock> block = BlockOf(device);
    if (!block || !block->hasFilesystem) {
      *error = ENODEV;
      return {};
    }
    // Never a password prompt in front of the window: a mount that needs
    // one is refused.
    const std::optional<dbus::Message> reply =
        Ask({.destination = std::string(kService),
             .path = block->objectPath,
             .interface = "org.freedesktop.UDisks2.Filesystem",
             .member = "Mount",
             .withOptions = true,
             .options = {{"auth.no_user_interaction", true}}},
            true);
    if (reply && reply->type == dbus::MessageType::Return && !reply->body.empty() &&
        reply->body[0].type == "s" && !reply->body[0].text.empty()) {
      return reply->body[0].text;
    }
    *error = reply && reply->errorName.find("NotAuthorized") != std::string::npos ? EACCES : EIO;
    return {};
  }

  std::string Problem() const override {
    const std::lock_guard lock(m_mutex);
    return m_problem;
  }

 private:
  std::vector<UdisksBlock> Blocks() const {
    const std::optional<dbus::Message> reply =
        Ask({.destination = std::string(kService),
             .path = "/org/freedesktop/UDisks2",
             .interface = "org.freedesktop.DBus.ObjectManager",
             .member = "GetManagedObjects"},
            false);
    if (!reply || reply->type != dbus::MessageType::Return || reply->body.empty()) return {};
    return UdisksBlocksOf(reply->body[0]);
  }

  std::optional<UdisksBlock> BlockOf(const std::string& device) const {
    for (UdisksBlock& block : Blocks()) {
      if (block.device == device) return std::move(block);
    }
    return std::nullopt;
  }

  // The reply to call, or nullopt when there is no bus, or it or udisks2
  // did not answer in time.
  std::optional<dbus::Message> Ask(const dbus::Call& call, bool mount) const {
    const std::lock_guard lock(m_mutex);
    if (!m_problem.empty()) return std::nullopt;
    const Clock::time_point start = Clock::now();
    if (!m_periodStart || start - *m_periodStart >= kBudgetPeriod) {
      m_periodStart = start;
      m_spent = {};
    }
    const Clock::time_point deadline = start + (kBudget - m_spent);
    Outcome outcome = m_bus.Connect(deadline);
    if (outcome == Outcome::TimedOut) {
      GiveUp("Der Systembus hat nicht innerhalb einer Sekunde geantwortet.");
      return std::nullopt;
    }
    dbus::Message reply;
    if (outcome == Outcome::Answered) {
      outcome = m_bus.Call(call, mount ? Clock::now() + kMountTime : deadline, &reply);
    }
    if (!mount) m_spent += Clock::now() - start;
    if (outcome == Outcome::TimedOut && !mount) {
      GiveUp("udisks2 hat nicht innerhalb einer Sekunde geantwortet.");
    }
    if (outcome != Outcome::Answered) return std::nullopt;
    return reply;
  }

  void GiveUp(const std::string& cause) const {
    m_bus.Close();
    m_problem = cause +
                " Es geht ohne udisks2 weiter: Sticks, die niemand eingehängt hat, fehlen "
                "deshalb unter den Laufwerken.";
  }

  mutable std::mutex m_mutex;
  mutable SystemBus m_bus;
  mutable std::optional<Clock::time_point> m_periodStart;
  mutable Clock::duration m_spent{};
  mutable std::string m_problem;
};

}  // namespace

const VolumeService& UdisksVolumeService() {
  static const Udisks service;
  return service;
}

void UseUdisksVolumeService() {
  g_volumeService = &UdisksVolumeService();
}

}  // namespace platform::sys
