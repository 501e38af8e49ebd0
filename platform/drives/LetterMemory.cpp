/*
 * Keeps the per-user book of volume letters and its text form. AssignLetters hands letters to the
 * present identities in two passes, returning volumes first and new ones second, then records the
 * look by advancing the generation and marking absences. KeepPresentLetters folds a process's own
 * letters into a freshly read book before AssignLetters answers from it. FormatLetterBook writes
 * one escaped record per line, and ParseLetterBook accepts only text of that shape: duplicate
 * letters or identities, an absence later than the book's generation, or a missing generation line
 * all reject the whole text.
 */
#include "platform/drives/LetterMemory.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>

namespace platform::drives {
namespace {

// ParseLetterBook requires the text to start with exactly this line, newline included.
constexpr std::string_view kHeader = "ravik1 letters 1\n";
constexpr std::string_view kGeneration = "generation ";

// A is 0 and Z is 25, so every index fits the 26-entry arrays; only uppercase letters are passed
// in.
bool IsGivenLetter(char letter) {
  return letter >= 'D' && letter <= 'Z';
}

std::size_t Index(char letter) {
  return static_cast<std::size_t>(letter - 'A');
}

// Labels may hold any byte; the file holds one volume per line.
std::string Escaped(std::string_view text) {
  // Control bytes, DEL and the backslash become \x plus two lowercase hex digits, so a newline
  // (0x0a) is written as \x0a and never splits a record; escaping the backslash itself keeps
  // decoding unambiguous.
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '\\') {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// This is the inverse of Escaped and is stricter than it. A raw control byte, or a backslash not
// followed by x and two lowercase hex digits, makes the whole identity invalid.
std::optional<std::string> Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7f) return std::nullopt;
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // Indices i+1 to i+3 must exist, so a trailing "\x4" fails here instead of reading past the
    // end.
    if (i + 3 >= text.size() || text[i + 1] != 'x') return std::nullopt;
    const int high = HexValue(text[i + 2]), low = HexValue(text[i + 3]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 3;
  }
  return out;
}

// The whole text must be decimal digits; empty text, a sign, trailing characters or overflow give
// nullopt.
std::optional<std::uint64_t> Number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

// The two prefixes keep a UUID from ever equalling a label form. Two sticks labelled alike differ
// by size, for example "label X size 1024" and "label X size 2048".
std::string VolumeIdentity(std::string_view uuid, std::string_view label, std::uint64_t size) {
  if (!uuid.empty()) return "uuid " + std::string(uuid);
  return "label " + std::string(label) + " size " + std::to_string(size);
}

bool AssignLetters(LetterBook& book, const std::vector<std::string>& present,
                   std::vector<char>* letters) {
  letters->assign(present.size(), 0);
  std::array<bool, 26> held{};
  held[Index('A')] = held[Index('B')] = held[Index('C')] = true;
  const auto find = [&](const std::string& identity) {
    return std::find_if(book.volumes.begin(), book.volumes.end(),
                        [&](const RememberedVolume& v) { return v.identity == identity; });
  };

  // Returning volumes reclaim their letters before any new volume picks one, so a new volume
  // earlier in the order cannot take a remembered letter.
  for (std::size_t i = 0; i < present.size(); ++i) {
    const auto it = find(present[i]);
    if (it != book.volumes.end() && IsGivenLetter(it->letter) && !held[Index(it->letter)]) {
      (*letters)[i] = it->letter;
      held[Index(it->letter)] = true;
    }
  }

  const std::set<std::string> presentSet(present.begin(), present.end());
  bool changed = false;
  // With D held now and E remembered by an absent stick, a new volume gets F. A volume's own stale
  // entry does not block it, because of the identity test below.
  for (std::size_t i = 0; i < present.size(); ++i) {
    if ((*letters)[i] != 0) continue;
    std::array<bool, 26> remembered{};
    for (const RememberedVolume& v : book.volumes) {
      if (IsGivenLetter(v.letter) && v.identity != present[i]) remembered[Index(v.letter)] = true;
    }
    char letter = 0;
    for (char c = 'D'; c <= 'Z' && letter == 0; ++c) {
      if (!held[Index(c)] && !remembered[Index(c)]) letter = c;
    }
    if (letter == 0) {
      // Every letter is held or remembered: the volume away longest gives
      // its letter up, and is forgotten.
      // One present at the last look and gone now went away last of all.
      const auto wentAway = [&](const RememberedVolume& v) {
        // An entry still marked present (0) but not here now ranks as gone in generation+1, later
        // than any recorded absence, so it is the last to be evicted.
        return v.absentSince == 0 ? book.generation + 1 : v.absentSince;
      };
      auto oldest = book.volumes.end();
      for (auto it = book.volumes.begin(); it != book.volumes.end(); ++it) {
        if (presentSet.contains(it->identity) || !IsGivenLetter(it->letter) ||
            held[Index(it->letter)]) {
          continue;
        }
        // When two entries went away in the same generation, the lower letter is given up first.
        if (oldest == book.volumes.end() || wentAway(*it) < wentAway(*oldest) ||
            (wentAway(*it) == wentAway(*oldest) && it->letter < oldest->letter)) {
          oldest = it;
        }
      }
      if (oldest != book.volumes.end()) {
        letter = oldest->letter;
        book.volumes.erase(oldest);
        changed = true;
      }
    }
    if (letter == 0) continue;  // beyond Z:
    (*letters)[i] = letter;
    held[Index(letter)] = true;
  }

  // Record the look: who is here with which letter, who went away when.
  bool cameOrWent = false;
  // The generation advances at most once per look, and only if a remembered-present volume is
  // missing or a present one is new or returning.
  for (RememberedVolume& v : book.volumes) {
    if (v.absentSince == 0 && !presentSet.contains(v.identity)) cameOrWent = true;
  }
  for (std::size_t i = 0; i < present.size(); ++i) {
    const auto it = find(present[i]);
    if (it == book.volumes.end() || it->absentSince != 0) cameOrWent = true;
  }
  if (cameOrWent) {
    ++book.generation;
    changed = true;
  }
  for (RememberedVolume& v : book.volumes) {
    // Stamping with the new generation keeps absentSince no greater than generation, which
    // ParseLetterBook checks.
    if (v.absentSince == 0 && !presentSet.contains(v.identity)) v.absentSince = book.generation;
  }
  for (std::size_t i = 0; i < present.size(); ++i) {
    const char letter = (*letters)[i];
    const auto it = find(present[i]);
    if (letter == 0) {
      // No letter to remember; a letter it held went to another volume.
      if (it != book.volumes.end()) {
        book.volumes.erase(it);
        changed = true;
      }
      continue;
    }
    if (it == book.volumes.end()) {
      // A new entry starts as present (absentSince 0) with the letter just given.
      book.volumes.push_back({present[i], letter, 0});
      changed = true;
    } else if (it->letter != letter || it->absentSince != 0) {
      it->letter = letter;
      it->absentSince = 0;
      changed = true;
    }
  }
  // A letter given anew here may still be named by an entry of a volume
  // that held it in another look; the present one wins.
  for (std::size_t i = 0; i < present.size(); ++i) {
    if ((*letters)[i] == 0) continue;
    // Drops every other entry still naming this letter, so the book never holds one letter twice.
    const auto removed = std::erase_if(book.volumes, [&](const RememberedVolume& v) {
      return v.letter == (*letters)[i] && v.identity != present[i];
    });
    changed = changed || removed != 0;
  }
  return changed;
}

// Only own entries for present volumes with a D–Z letter count. For each one, kept loses every
// entry with that identity or that letter, then gains own's pairing marked present.
void KeepPresentLetters(LetterBook& kept, const LetterBook& own,
                        const std::vector<std::string>& present) {
  for (const RememberedVolume& mine : own.volumes) {
    if (!IsGivenLetter(mine.letter) ||
        std::find(present.begin(), present.end(), mine.identity) == present.end()) {
      continue;
    }
    std::erase_if(kept.volumes, [&](const RememberedVolume& v) {
      return v.identity == mine.identity || v.letter == mine.letter;
    });
    kept.volumes.push_back({mine.identity, mine.letter, 0});
  }
}

// The layout is the header, a "generation N" line, then one "letter absentSince identity" line per
// volume. For example, {"uuid X", 'E', 0} becomes "E 0 uuid X" followed by a newline.
std::string FormatLetterBook(const LetterBook& book) {
  std::string text(kHeader);
  text += std::string(kGeneration) + std::to_string(book.generation) + "\n";
  for (const RememberedVolume& v : book.volumes) {
    text += v.letter;
    text += ' ' + std::to_string(v.absentSince) + ' ' + Escaped(v.identity) + '\n';
  }
  return text;
}

std::optional<LetterBook> ParseLetterBook(std::string_view text) {
  if (!text.starts_with(kHeader)) return std::nullopt;
  text.remove_prefix(kHeader.size());
  LetterBook book;
  std::set<std::string> identities;
  std::array<bool, 26> letters{};
  bool first = true;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // cut short
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (first) {
      first = false;
      if (!line.starts_with(kGeneration)) return std::nullopt;
      const auto generation = Number(line.substr(kGeneration.size()));
      if (!generation) return std::nullopt;
      book.generation = *generation;
      continue;
    }
    // The shortest valid record is a letter, a space, one digit, a space and one identity
    // character, which is 5 bytes.
    if (line.size() < 5 || !IsGivenLetter(line[0]) || line[1] != ' ') return std::nullopt;
    const std::size_t space = line.find(' ', 2);
    if (space == std::string_view::npos) return std::nullopt;
    const auto absentSince = Number(line.substr(2, space - 2));
    const auto identity = Unescaped(line.substr(space + 1));
    // Any bad field, any letter or identity seen twice, or an absence after the book's generation
    // rejects the whole text; no partial book is returned.
    if (!absentSince || *absentSince > book.generation || !identity || identity->empty() ||
        letters[Index(line[0])] || !identities.insert(*identity).second) {
      return std::nullopt;
    }
    letters[Index(line[0])] = true;
    book.volumes.push_back({*identity, line[0], *absentSince});
  }
  // A text holding only the header lacks the generation line and is rejected; an empty text is
  // turned into an empty book by the caller.
  if (first) return std::nullopt;
  return book;
}

}  // namespace platform::drives
