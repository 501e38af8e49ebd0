// The German messages of saving and loading a slot file, worded once for
// the window's message boxes and ravik1-slot's error output.
#pragma once

#include <string>
#include <string_view>

class CFileException;

// "Datei 'Config1.ini'"
std::string QuotedSlotFile(std::string_view fileName);

// The file could not be opened for writing, or the drive is not the one
// listed.
std::string SlotNotCreated(std::string_view fileName);
// The file could not be opened for reading.
std::string SlotNotRead(std::string_view fileName);

// Writing failed after the open. again: the verb the person repeats
// ("speichern", "schreiben"). Says whether the old file is still there.
std::string SlotWriteFailed(std::string_view fileName, const CFileException& failure,
                            std::string_view again);
// Reading failed after the open.
std::string SlotReadFailed(std::string_view fileName, const CFileException& failure);
