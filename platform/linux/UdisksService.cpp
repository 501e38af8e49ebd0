#include "platform/linux/UdisksService.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <cerrno>
#include <cstdint>
#include <memory>

namespace platform::sys {
namespace {

using Properties = QVariantMap;
using Interfaces = QMap<QString, Properties>;
using ManagedObjects = QMap<QDBusObjectPath, Interfaces>;

const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");

// The list must not hold up the window: a service that does not answer at
// once counts as none. Mounting may take a moment.
constexpr int kListTimeoutMs = 1000;
constexpr int kMountTimeoutMs = 15000;

// udisks2 gives paths as NUL-terminated byte strings.
std::string FromByteString(const QVariant& value) {
  QByteArray bytes = value.toByteArray();
  if (bytes.endsWith('\0')) bytes.chop(1);
  return bytes.toStdString();
}

bool HasMountPoints(const QVariant& value) {
  if (value.canConvert<QDBusArgument>()) {
    QList<QByteArray> points;
    value.value<QDBusArgument>() >> points;
    return !points.isEmpty();
  }
  return !value.value<QList<QByteArray>>().isEmpty();
}

QDBusMessage Call(QDBusMessage message, int timeoutMs) {
  message.setAutoStartService(false);  // a service that is not running stays so
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return QDBusMessage::createError(QStringLiteral("none"), {});
  return bus.call(message, QDBus::Block, timeoutMs);
}

ManagedObjects Objects() {
  static const bool registered = [] {
    qDBusRegisterMetaType<Properties>();
    qDBusRegisterMetaType<Interfaces>();
    qDBusRegisterMetaType<ManagedObjects>();
    return true;
  }();
  (void)registered;
  const QDBusMessage reply =
      Call(QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/UDisks2"),
                                          QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                          QStringLiteral("GetManagedObjects")),
           kListTimeoutMs);
  ManagedObjects objects;
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return objects;
  reply.arguments().constFirst().value<QDBusArgument>() >> objects;
  return objects;
}

// Sticks, cards and other media a person plugs in; the service's own
// hints keep system partitions out.
bool IsRemovable(const ManagedObjects& objects, const Properties& block) {
  if (block.value(QStringLiteral("HintIgnore")).toBool() ||
      block.value(QStringLiteral("HintSystem")).toBool()) {
    return false;
  }
  const auto drive =
      objects.constFind(block.value(QStringLiteral("Drive")).value<QDBusObjectPath>());
  if (drive == objects.constEnd() || !drive->contains(kDrive)) return false;
  const Properties& properties = drive->value(kDrive);
  const QString bus = properties.value(QStringLiteral("ConnectionBus")).toString();
  return properties.value(QStringLiteral("Removable")).toBool() ||
         properties.value(QStringLiteral("MediaRemovable")).toBool() || bus == "usb" ||
         bus == "sdio";
}

// A property of the block device whose device file is device; invalid
// when the service knows no such device.
QVariant BlockProperty(const std::string& device, const QString& name) {
  for (const Interfaces& interfaces : Objects()) {
    const Properties block = interfaces.value(kBlock);
    if (!block.isEmpty() && FromByteString(block.value(QStringLiteral("Device"))) == device) {
      return block.value(name);
    }
  }
  return {};
}

class Udisks final : public VolumeService {
 public:
  std::vector<Volume> RemovableVolumes() const override {
    std::vector<Volume> volumes;
    const ManagedObjects objects = Objects();
    for (const Interfaces& interfaces : objects) {
      if (!interfaces.contains(kBlock) || !interfaces.contains(kFilesystem)) continue;
      const Properties& block = interfaces.value(kBlock);
      if (!IsRemovable(objects, block)) continue;
      volumes.push_back(
          {FromByteString(block.value(QStringLiteral("Device"))),
           block.value(QStringLiteral("IdType")).toString().toStdString(),
           block.value(QStringLiteral("IdLabel")).toString().toStdString(),
           HasMountPoints(interfaces.value(kFilesystem).value(QStringLiteral("MountPoints")))});
    }
    return volumes;
  }

  std::string Label(const std::string& device) const override {
    return BlockProperty(device, QStringLiteral("IdLabel")).toString().toStdString();
  }

  std::string Uuid(const std::string& device) const override {
    return BlockProperty(device, QStringLiteral("IdUUID")).toString().toStdString();
  }

  std::uint64_t Size(const std::string& device) const override {
    return BlockProperty(device, QStringLiteral("Size")).toULongLong();
  }

  std::string Mount(const std::string& device, int* error) const override {
    const ManagedObjects objects = Objects();
    for (auto it = objects.constBegin(); it != objects.constEnd(); ++it) {
      const Properties block = it->value(kBlock);
      if (block.isEmpty() || !it->contains(kFilesystem) ||
          FromByteString(block.value(QStringLiteral("Device"))) != device) {
        continue;
      }
      QDBusMessage call = QDBusMessage::createMethodCall(kService, it.key().path(), kFilesystem,
                                                         QStringLiteral("Mount"));
      // Never a password prompt in front of the window: a mount that needs
      // one is refused.
      call << QVariantMap{{QStringLiteral("auth.no_user_interaction"), true}};
      const QDBusMessage reply = Call(call, kMountTimeoutMs);
      if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        std::string mountPoint = reply.arguments().constFirst().toString().toStdString();
        if (!mountPoint.empty()) return mountPoint;
      }
      *error = reply.errorName().contains(QStringLiteral("NotAuthorized")) ? EACCES : EIO;
      return {};
    }
    *error = ENODEV;
    return {};
  }
};

}  // namespace

const VolumeService& UdisksVolumeService() {
  static const Udisks service;
  return service;
}

void UseUdisksVolumeService() {
  if (!QCoreApplication::instance()) {
    // Lives to the end of the process and is never destroyed: Qt's own
    // statics may be gone by the time static objects end.
    static int argc = 1;
    static char name[] = "ravik1";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* const application =
        std::make_unique<QCoreApplication>(argc, argv).release();
    (void)application;
  }
  g_volumeService = &UdisksVolumeService();
}

}  // namespace platform::sys
