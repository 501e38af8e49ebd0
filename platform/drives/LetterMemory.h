// The letters given to volumes, kept per user so that every process of
// the window and of ravik1-slot, and every later run, gives a volume the
// letter it had: as Windows remembers a stick's letter. The rules and the
// text of the kept file live here; where the text is kept is the volume
// source's business (VolumeSource::LockLetters).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::drives {

// What tells a volume from any other, in any process: its file system's
// UUID (the FAT or exFAT serial), else its label and size.
std::string VolumeIdentity(std::string_view uuid, std::string_view label, std::uint64_t size);

struct RememberedVolume {
  std::string identity;
  char letter = 0;                // 'D' to 'Z'
  std::uint64_t absentSince = 0;  // the generation it went away in; 0 while present
};

struct LetterBook {
  std::uint64_t generation = 0;           // counts the looks that saw volumes come or go
  std::vector<RememberedVolume> volumes;  // no identity and no letter twice
};

// Gives letters to the volumes present now (their identities, in the order
// they take letters; each once) and records the look in book. A remembered
// volume gets its letter back. A new one takes the lowest letter from D:
// that neither a present nor a remembered volume holds; only when none is
// left, the letter of the longest-absent volume, which is forgotten then;
// so the book never holds more volumes than there are letters.
// C: is the root's, A: and B: nobody's. A volume that finds no letter gets
// 0. Returns whether book changed.
bool AssignLetters(LetterBook& book, const std::vector<std::string>& present,
                   std::vector<char>* letters);

// Gives the volumes of present that own remembers their letters from own
// in kept, before kept answers a look: whatever kept said of those
// volumes or letters gives way.
void KeepPresentLetters(LetterBook& kept, const LetterBook& own,
                        const std::vector<std::string>& present);

// The kept text of a book, and back; nullopt for a text this program did
// not write (damaged, or from a later version).
std::string FormatLetterBook(const LetterBook& book);
std::optional<LetterBook> ParseLetterBook(std::string_view text);

}  // namespace platform::drives
