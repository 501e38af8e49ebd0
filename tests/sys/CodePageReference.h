// Windows-1252 and UTF-8 written out here, not taken from the code under
// test: the reference the code-page tests and ravik1-slot's name tests
// check every byte and character against.
#pragma once

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

namespace systest {

// Windows-1252 as a reference codec has it (tests/sys/make-cp1252-table.py
// wrote tests/sys/data/cp1252.tsv from Python's): the character of each
// byte and the byte of its capital.
struct Cp1252Table {
  std::array<char32_t, 256> character{};
  std::array<unsigned char, 256> capital{};
  int rows = 0;  // 256 where the file was read whole
};

// The table, read once from the source tree.
inline const Cp1252Table& Cp1252() {
  static const Cp1252Table table = [] {
    Cp1252Table t;
    const std::string data = RAVIK_TEST_DATA;  // <source>/tests/<suite>/data
    std::ifstream in(data.substr(0, data.rfind("/tests/")) + "/tests/sys/data/cp1252.tsv");
    for (std::string line; std::getline(in, line);) {
      unsigned byte = 0, character = 0, capital = 0;
      if (line.starts_with("#")) continue;
      if (std::sscanf(line.c_str(), "%x\tU+%x\t%x", &byte, &character, &capital) != 3) continue;
      t.character.at(byte) = character;
      t.capital.at(byte) = static_cast<unsigned char>(capital);
      ++t.rows;
    }
    return t;
  }();
  return table;
}

inline std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
  } else if (c < 0x10000) {
    out += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))};
  } else {
    out += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
  }
  return out;
}

}  // namespace systest
