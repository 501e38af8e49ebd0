'''A udisks2 for tests: the object manager with three file systems.

- LOGGER on a USB stick nobody has mounted (/dev/sdx1); its Mount makes
  the folder "mount_root"/LOGGER, records the options it was given in
  "options.txt" there and returns the folder, or refuses as udisks2 does
  when polkit says no and "refuse" is set.
- DATEN on a USB stick that is mounted (/dev/sdy1).
- A partition of the internal disk (/dev/sdz2), which is no stick.
'''

import dbus
from dbusmock.mockobject import get_object

SYSTEM_BUS = True
BUS_NAME = 'org.freedesktop.UDisks2'
MAIN_OBJ = '/org/freedesktop/UDisks2'
IS_OBJECT_MANAGER = True

BLOCK = 'org.freedesktop.UDisks2.Block'
FILESYSTEM = 'org.freedesktop.UDisks2.Filesystem'
DRIVE = 'org.freedesktop.UDisks2.Drive'


def byte_string(text):
    return dbus.Array([dbus.Byte(b) for b in text.encode() + b'\0'], signature='y')


def add_drive(mock, name, removable, bus):
    path = '/org/freedesktop/UDisks2/drives/' + name
    mock.AddObject(path, DRIVE, {
        'Removable': dbus.Boolean(removable),
        'MediaRemovable': dbus.Boolean(removable),
        'ConnectionBus': dbus.String(bus),
    }, [])
    return dbus.ObjectPath(path)


def add_filesystem(mock, name, drive, label, uuid, mount_points, mount_code):
    path = '/org/freedesktop/UDisks2/block_devices/' + name
    mock.AddObject(path, BLOCK, {
        'Device': byte_string('/dev/' + name),
        'IdLabel': dbus.String(label),
        'IdUUID': dbus.String(uuid),
        'Size': dbus.UInt64(64 * 1024 * 1024),
        'IdType': dbus.String('vfat'),
        'IdUsage': dbus.String('filesystem'),
        'HintIgnore': dbus.Boolean(False),
        'HintSystem': dbus.Boolean(False),
        'Drive': drive,
    }, [])
    obj = get_object(path)
    obj.AddProperties(FILESYSTEM, {
        'MountPoints': dbus.Array([byte_string(p) for p in mount_points], signature='ay'),
    })
    obj.AddMethods(FILESYSTEM, [('Mount', 'a{sv}', 's', mount_code)])


def load(mock, parameters):
    root = parameters.get('mount_root', '/tmp')
    refuse = parameters.get('refuse', False)
    if refuse:
        code = ("raise dbus.exceptions.DBusException('Not authorized', "
                "name='org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain')")
    else:
        code = ("import os\n"
                "folder = %r + '/LOGGER'\n"
                "os.makedirs(folder, exist_ok=True)\n"
                "open(folder + '/options.txt', 'w').write(repr(sorted((str(k), bool(v)) for k, v in args[0].items())))\n"
                "ret = folder" % root)
    stick = add_drive(mock, 'Stick_LOGGER', True, 'usb')
    add_filesystem(mock, 'sdx1', stick, 'LOGGER', '1A2B-3C4D', [], code)
    other = add_drive(mock, 'Stick_DATEN', True, 'usb')
    add_filesystem(mock, 'sdy1', other, 'DATEN', '5E6F-7A8B', ['/media/test/DATEN'], "ret = ''")
    disk = add_drive(mock, 'Internal', False, 'sata')
    add_filesystem(mock, 'sdz2', disk, 'SYSTEM', '', [], "ret = ''")
