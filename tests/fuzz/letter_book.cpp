// Any text as the kept letter memory: the parser ends; what it takes is
// the book its own text stands for, with each letter and each volume once;
// and the letters given from that book over volumes present now are each
// a volume's own, within D: to Z:, and are kept as text that reads back.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "platform/drives/LetterMemory.h"

namespace {

using platform::drives::FormatLetterBook;
using platform::drives::LetterBook;
using platform::drives::ParseLetterBook;
using platform::drives::RememberedVolume;

void CheckBook(const LetterBook& book) {
  std::set<char> letters;
  std::set<std::string> identities;
  for (const RememberedVolume& volume : book.volumes) {
    FUZZ_CHECK(volume.letter >= 'D' && volume.letter <= 'Z');
    FUZZ_CHECK(letters.insert(volume.letter).second);
    FUZZ_CHECK(!volume.identity.empty());
    FUZZ_CHECK(identities.insert(volume.identity).second);
    FUZZ_CHECK(volume.absentSince <= book.generation);
  }
}

// The book's text reads back as the same book.
void CheckRoundTrip(const LetterBook& book) {
  const std::string text = FormatLetterBook(book);
  const std::optional<LetterBook> back = ParseLetterBook(text);
  FUZZ_CHECK(back.has_value());
  FUZZ_CHECK(FormatLetterBook(*back) == text);
  FUZZ_CHECK(back->volumes.size() == book.volumes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<LetterBook> book = ParseLetterBook(text);
  if (!book) return 0;
  CheckBook(*book);
  CheckRoundTrip(*book);

  // Present now: every other kept volume, and a few new ones named by the
  // input, each once.
  std::vector<std::string> present;
  std::set<std::string> named;
  for (std::size_t i = 0; i < book->volumes.size(); i += 2) {
    if (named.insert(book->volumes[i].identity).second)
      present.push_back(book->volumes[i].identity);
  }
  for (std::size_t i = 0; i < 3 && i < size; ++i) {
    std::string identity = "new " + std::to_string(data[i]);
    if (named.insert(identity).second) present.push_back(std::move(identity));
  }
  std::vector<char> letters;
  platform::drives::AssignLetters(*book, present, &letters);
  FUZZ_CHECK(letters.size() == present.size());
  std::set<char> given;
  for (const char letter : letters) {
    if (letter == 0) continue;
    FUZZ_CHECK(letter >= 'D' && letter <= 'Z');
    FUZZ_CHECK(given.insert(letter).second);
  }
  CheckBook(*book);
  CheckRoundTrip(*book);
  return 0;
}
