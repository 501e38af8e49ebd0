/*
 * Makes, writes and reads the gesture sequences of the differential run. Generate draws each
 * gesture from the seeded Random, choosing its kind by a roll of 0 to 99 over weighted bands;
 * Format writes a gesture as one line of text and Parse reads it back. SlotFileBytes turns a Put
 * gesture's seed into file bytes with a Random of its own. Because every choice comes from these
 * fixed tables and the seeded generator, a seed yields the same gestures and files in each build.
 */
#include "Gestures.h"

#include <array>
#include <sstream>

#include "config/CodeTables.h"
#include "config/ConfigRecord.h"
#include "res/resource.h"

namespace difftest {

namespace {

// Every control a plain Click may pick.
constexpr std::array kControls = {
    IDC_EXIT,           IDC_INFO,         IDC_MODE_RECORD,  IDC_MODE_PLAY,    IDC_DEVICE_BAUD,
    IDC_PLAYFILE,       IDC_NAME_HELP,    IDC_REPEAT_ONCE,  IDC_REPEAT_COUNT, IDC_REPEAT_VALUE,
    IDC_REPEAT_ENDLESS, IDC_DRIVE,        IDC_LOAD_CONFIG1, IDC_SAVE_CONFIG1, IDC_LOAD_CONFIG2,
    IDC_SAVE_CONFIG2,   IDC_LOAD_CONFIG3, IDC_SAVE_CONFIG3, IDC_BAUD_300,     IDC_BAUD_600,
    IDC_BAUD_1200,      IDC_BAUD_2400,    IDC_BAUD_4800,    IDC_BAUD_9600,    IDC_BAUD_14400,
    IDC_BAUD_19200,     IDC_BAUD_28800,   IDC_BAUD_38400,   IDC_BAUD_57600,   IDC_BAUD_76800,
    IDC_BAUD_115200,    IDC_BAUD_230400,  IDC_STARTBIT_1,   IDC_DATABITS_5,   IDC_DATABITS_6,
    IDC_DATABITS_7,     IDC_DATABITS_8,   IDC_STOPBITS_1,   IDC_STOPBITS_2,   IDC_PARITY_NONE,
    IDC_PARITY_EVEN,    IDC_PARITY_ODD};
// The controls a person clicks most: modes, repeat, the slots.
constexpr std::array kBusyControls = {
    IDC_MODE_RECORD,    IDC_MODE_PLAY,    IDC_DEVICE_BAUD,  IDC_REPEAT_ONCE,  IDC_REPEAT_COUNT,
    IDC_REPEAT_ENDLESS, IDC_REPEAT_VALUE, IDC_PLAYFILE,     IDC_DRIVE,        IDC_LOAD_CONFIG1,
    IDC_SAVE_CONFIG1,   IDC_LOAD_CONFIG2, IDC_SAVE_CONFIG2, IDC_LOAD_CONFIG3, IDC_SAVE_CONFIG3};
// The controls that Type, Paste and Clear act on.
constexpr std::array kTextControls = {IDC_PLAYFILE, IDC_REPEAT_VALUE, IDC_DRIVE};

// Keys by weight: the window-ending ones are rare, so sequences run long.
constexpr std::array<const char*, 24> kKeys = {
    "Tab",   "Tab",       "Tab",       "BackTab", "BackTab", "Up",     "Up",    "Down",
    "Down",  "Down",      "Left",      "Right",   "Right",   "Space",  "Space", "Enter",
    "Enter", "Backspace", "Backspace", "End",     "End",     "Escape", "F1",    "AltF4"};

// Pieces of typed text: ASCII, umlauts, digits, "-", and drive texts.
constexpr std::array<const char*, 22> kPieces = {
    "a", "LOG", ".TXT", "x",   "Ä", "ö",  "ü", "ß",  "0",   "1",           "2",
    "5", "9",   "25",   "300", "-", "-1", "d", "e:", "F: ", "DÜSSELDORF1", "STICK"};

// Texts for the drive box, each typed into an emptied box: short enough
// to fit its field with either backend's font, since the field takes no
// more than fits (where exactly the text stops depends on the font).
constexpr std::array<const char*, 10> kDriveTexts = {"d", "e:", "F: ", "x",   "ä",
                                                     "1", ":",  "-",   "D:ß", "g"};

// Joins one to three pieces, which may repeat: "LOG" then ".TXT" gives "LOG.TXT".
std::string RandomText(Random& random) {
  std::string text;
  const unsigned pieces = 1 + random.Below(3);
  for (unsigned i = 0; i < pieces; ++i) text += kPieces[random.Below(kPieces.size())];
  return text;
}

// In the order of the Verb enum: Format indexes this array by the verb, and Parse casts the found
// index back to a verb, so the two orders must agree.
constexpr std::array<const char*, 9> kVerbs = {"click", "type", "clear", "paste",   "press",
                                               "drop",  "pick", "put",   "closebox"};

}  // namespace

// Each call advances the state, so the order of draws decides every later value.
std::uint64_t Random::Next() {
  std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::string Format(const Gesture& g) {
  std::ostringstream out;
  // The close letter comes first, then the verb's name, then only the fields that this verb uses.
  out << (g.closeByEnter ? 'E' : 'X') << ' ' << kVerbs[static_cast<int>(g.verb)];
  switch (g.verb) {
    case Verb::Click:
    case Verb::Clear:
    case Verb::Drop:
      out << ' ' << g.id;
      break;
    case Verb::Type:
    case Verb::Paste:
      out << ' ' << g.id << ' ' << g.text;
      break;
    case Verb::Press:
      out << ' ' << g.text;
      break;
    case Verb::Pick:
      out << ' ' << g.id << ' ' << g.index;
      break;
    case Verb::Put:
      out << ' ' << g.drive << ' ' << g.slot << ' ' << g.index << ' ' << g.content;
      break;
    case Verb::CloseBox:
      break;
  }
  return out.str();
}

std::optional<Gesture> Parse(const std::string& line) {
  std::istringstream in(line);
  std::string close, verb;
  // The first word must be E or X.
  if (!(in >> close >> verb) || (close != "E" && close != "X")) return std::nullopt;
  Gesture g;
  g.closeByEnter = close == "E";
  bool known = false;
  for (std::size_t i = 0; i < kVerbs.size(); ++i) {
    if (verb == kVerbs[i]) {
      g.verb = static_cast<Verb>(i);
      known = true;
    }
  }
  if (!known) return std::nullopt;
  switch (g.verb) {
    case Verb::Click:
    case Verb::Clear:
    case Verb::Drop:
      if (!(in >> g.id)) return std::nullopt;
      break;
    case Verb::Type:
    case Verb::Paste: {
      // Exactly one space must follow the id; getline then takes the rest, so typed text such as
      // "F: " keeps its spaces.
      if (!(in >> g.id) || in.get() != ' ') return std::nullopt;
      std::getline(in, g.text);  // the rest of the line, spaces included
      break;
    }
    case Verb::Press:
      // A key name is a single word.
      if (!(in >> g.text)) return std::nullopt;
      break;
    case Verb::Pick:
      if (!(in >> g.id >> g.index)) return std::nullopt;
      break;
    case Verb::Put:
      // The drive is read as a single character.
      if (!(in >> g.drive >> g.slot >> g.index >> g.content)) return std::nullopt;
      break;
    case Verb::CloseBox:
      break;
  }
  return g;
}

std::vector<Gesture> Generate(std::uint64_t seed, int length) {
  // The seed is scaled and offset before it seeds Random; seed 0 starts at state 1.
  Random random(seed * 0x2545F4914F6CDD1Dull + 1);
  std::vector<Gesture> gestures;
  for (int i = 0; i < length; ++i) {
    Gesture g;
    // Each gesture draws its close letter first, whether or not it will open a dialog.
    g.closeByEnter = random.Below(2) == 0;
    // Bands: below 18 any control, to 34 a busy one, to 36 a help button, to 48 typing (one in
    // four pasted), to 52 clear, to 82 a key, to 87 a drop, to 92 a pick, to 99 a put, and 99
    // alone closes the box.
    const unsigned roll = random.Below(100);
    if (roll < 18) {
      g.verb = Verb::Click;
      g.id = kControls[random.Below(kControls.size())];
    } else if (roll < 34) {
      g.verb = Verb::Click;
      g.id = kBusyControls[random.Below(kBusyControls.size())];
    } else if (roll < 36) {
      g.verb = Verb::Click;
      g.id = random.Below(2) ? IDC_INFO : IDC_NAME_HELP;
    } else if (roll < 48) {
      g.verb = random.Below(4) == 0 ? Verb::Paste : Verb::Type;
      g.id = kTextControls[random.Below(kTextControls.size())];
      g.text = RandomText(random);
      // For the drive box, a Clear goes in first and the text is swapped for a drive text.
      // RandomText has already drawn by then, so the number of draws is the same either way.
      if (g.id == IDC_DRIVE) {
        Gesture clear = g;
        clear.verb = Verb::Clear;
        clear.text.clear();
        gestures.push_back(clear);
        g.text = kDriveTexts[random.Below(kDriveTexts.size())];
      }
    } else if (roll < 52) {
      g.verb = Verb::Clear;
      g.id = kTextControls[random.Below(kTextControls.size())];
    } else if (roll < 82) {
      g.verb = Verb::Press;
      g.text = kKeys[random.Below(kKeys.size())];
    } else if (roll < 87) {
      g.verb = Verb::Drop;
      g.id = IDC_DRIVE;
    } else if (roll < 92) {
      g.verb = Verb::Pick;
      g.id = IDC_DRIVE;
      g.index = static_cast<int>(random.Below(4));
    } else if (roll < 99) {
      g.verb = Verb::Put;
      g.drive = static_cast<char>('D' + random.Below(3));
      g.slot = 1 + static_cast<int>(random.Below(3));
      // Sizes 0, 18, 19 or 20, which SlotFileBytes cuts or pads the file to.
      constexpr std::array kSizes = {0, 18, 19, 20};
      g.index = kSizes[random.Below(kSizes.size())];
      g.content = static_cast<std::uint32_t>(random.Next());
    } else {
      g.verb = Verb::CloseBox;
    }
    gestures.push_back(g);
  }
  // Trims the list back to length, since a drive Type adds an extra Clear. When that Type is the
  // last gesture, the Clear is kept and the Type dropped.
  gestures.resize(static_cast<std::size_t>(length));
  return gestures;
}

std::vector<std::uint8_t> SlotFileBytes(const Gesture& put) {
  // Seeded only by content, so a replayed Put writes the same bytes.
  Random random(put.content);
  std::vector<std::uint8_t> bytes;
  // Two files in three are encoded records, and the rest are random bytes.
  const bool record = random.Below(3) != 0;
  if (record) {
    // Settings from the tables, now and then a code outside them.
    LoggerSettings s{};
    s.baudCode = kBaudRates[random.Below(kBaudRates.size())].code;
    // 7 is a mode code that none of the mode constants has.
    constexpr std::array<std::uint8_t, 4> kModes = {kModeRecord, kModePlay, kModePlayDeviceBaud, 7};
    s.modeCode = kModes[random.Below(kModes.size())];
    s.dataBitsCode = kDataBits[random.Below(kDataBits.size())].code;
    s.stopBitsCode = kStopBits[random.Below(kStopBits.size())].code;
    // One time in five the parity is 0x55, which no kParity row has.
    s.parityCode = random.Below(5) == 0 ? 0x55 : kParity[random.Below(kParity.size())].code;
    constexpr std::array<std::uint32_t, 6> kRepeats = {1, 255, 0, 7, 254, 200};
    s.repeatCount = kRepeats[random.Below(kRepeats.size())];
    // Names include an empty one, one with a byte above 127 and one of twelve letters.
    constexpr std::array<const char*, 4> kNames = {"LOG.TXT", "", "DATEN\xC4.BIN", "ABCDEFGHIJKL"};
    const ConfigRecord encoded = EncodeConfigRecord(s, kNames[random.Below(kNames.size())]);
    bytes.assign(encoded.begin(), encoded.end());
  }
  // A record keeps its first kConfigRecordSize bytes. resize then cuts or zero-pads to the
  // gesture's size, and every byte past keep is overwritten with random ones, so a short size
  // truncates the record and a non-record file is all random.
  const std::size_t keep = record ? kConfigRecordSize : 0;
  bytes.resize(static_cast<std::size_t>(put.index));
  for (std::size_t i = keep; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(random.Next());
  return bytes;
}

}  // namespace difftest
