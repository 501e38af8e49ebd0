// The gestures of the differential run: what a person does to the main
// window, one per line of text, so that a sequence can be written out,
// shortened and replayed on either backend. A sequence comes from a seed
// through a generator of our own, so that both builds draw the same one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace difftest {

// splitmix64: the same numbers from the same seed with any compiler and
// standard library, which std::mt19937's distributions do not promise.
class Random {
 public:
  explicit Random(std::uint64_t seed) : m_state(seed) {}
  std::uint64_t Next();
  // 0 .. bound-1
  unsigned Below(unsigned bound) { return static_cast<unsigned>(Next() % bound); }

 private:
  std::uint64_t m_state;
};

enum class Verb { Click, Type, Clear, Paste, Press, Drop, Pick, Put, CloseBox };

struct Gesture {
  // How a nested dialog that opens during the gesture is closed.
  bool closeByEnter = true;
  Verb verb = Verb::Click;
  int id = 0;                 // the control (Click, Type, Clear, Paste, Drop, Pick)
  std::string text;           // typed or pasted (UTF-8), or the key's name (Press)
  int index = 0;              // Pick: the entry; Put: the file's size
  char drive = 'D';           // Put: the stick
  int slot = 1;               // Put: the slot
  std::uint32_t content = 0;  // Put: seed of the file's bytes
};

// "E click 1079", "X type 1013 LOG.TXT", "E put F 2 19 12345": the first
// letter says how a nested dialog is closed (Enter or Escape).
std::string Format(const Gesture& gesture);
std::optional<Gesture> Parse(const std::string& line);

std::vector<Gesture> Generate(std::uint64_t seed, int length);

// The bytes of a slot file that Put places: a valid record of random
// settings or random bytes, of the gesture's size.
std::vector<std::uint8_t> SlotFileBytes(const Gesture& put);

}  // namespace difftest
