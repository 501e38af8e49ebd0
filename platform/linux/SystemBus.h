// A connection to the system bus in which every wait has a deadline: the
// bus may accept a connection and never answer, a service may answer late.
// Nothing here waits past the deadline it is given, and no thread is left
// behind.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/DbusMessage.h"

namespace platform::sys {

class SystemBus {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Outcome {
    Answered,
    NoBus,     // no bus there, or it refused us: as good as none
    TimedOut,  // the deadline passed with no answer
    Failed,    // the connection broke or the bus sent what is no message
  };

  SystemBus() = default;
  ~SystemBus();
  SystemBus(const SystemBus&) = delete;
  SystemBus& operator=(const SystemBus&) = delete;

  // Connects, unless connected: to DBUS_SYSTEM_BUS_ADDRESS, else the
  // standard socket; the bus must take us in (authentication and Hello)
  // before deadline.
  Outcome Connect(Clock::time_point deadline);
  // Sends call (its serial is set here) and waits for its reply, a return
  // or an error, until deadline; whatever else the bus sends is passed over.
  Outcome Call(dbus::Call call, Clock::time_point deadline, dbus::Message* reply);
  void Close();
  bool IsConnected() const { return m_fd >= 0; }

 private:
  Outcome Send(std::string_view bytes, Clock::time_point deadline);
  Outcome Receive(std::size_t count, Clock::time_point deadline);
  Outcome Line(std::string* line, Clock::time_point deadline);
  Outcome Reply(std::uint32_t serial, Clock::time_point deadline, dbus::Message* reply);

  int m_fd = -1;
  std::string m_buffer;  // received, not yet taken
  std::uint32_t m_serial = 0;
};

// The socket addresses in a bus address ("unix:path=/run/dbus/x;unix:
// abstract=y"), in order: a path, or for an abstract socket a leading NUL
// and the name. Other transports are left out.
std::vector<std::string> UnixSocketsOf(std::string_view address);

}  // namespace platform::sys
