#include "records/SlotMessages.h"

#include "platform/File.h"

std::string QuotedSlotFile(std::string_view fileName) {
  return "Datei '" + std::string(fileName) + "'";
}

std::string SlotNotCreated(std::string_view fileName) {
  return QuotedSlotFile(fileName) +
         " konnte nicht erstellt werden!\nLaufwerk gewählt? Schreibschutz vorhanden?";
}

std::string SlotNotRead(std::string_view fileName) {
  return QuotedSlotFile(fileName) +
         " konnte nicht gelesen werden!\nLaufwerk gewählt? Leseberechtigung vorhanden?";
}

std::string SlotWriteFailed(std::string_view fileName, const CFileException& failure,
                            std::string_view again) {
  if (failure.m_replaced) {
    // The new file stands in the old one's place, but the stick has not
    // confirmed it: the old file is gone, so nobody may be told it is
    // still there.
    return QuotedSlotFile(fileName) + " wurde ersetzt, aber nicht sicher gespeichert!\n" +
           failure.Reason() + "\nBitte den Stick prüfen und erneut " + std::string(again) + ".";
  }
  // The slot file is replaced only once the new one is safely written.
  return QuotedSlotFile(fileName) + " konnte nicht geschrieben werden!\n" + failure.Reason() +
         (failure.m_noOldFile ? "\nEs wurde keine Datei angelegt."
                              : "\nDie bisherige Datei ist unverändert.");
}

std::string SlotReadFailed(std::string_view fileName, const CFileException& failure) {
  return QuotedSlotFile(fileName) + " konnte nicht gelesen werden!\n" + failure.Reason();
}
