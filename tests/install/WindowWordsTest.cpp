// The texts that describe the program to its users (the read-mes of both
// Windows packages, the manual pages, the AppStream and Debian
// descriptions) call each setting what the window calls it. The window's
// words come from its dialog template, so a caption changed there fails
// here until the texts follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Resources.h"
#include "res/resource.h"

namespace {

struct Document {
  const char* path;      // under the source folder
  bool describesWindow;  // then it names every setting
};

constexpr Document kDocuments[] = {
    {"packaging/windows/LIESMICH-zip.txt", true},
    {"packaging/windows/LIESMICH-setup.txt", true},
    {"res/Ravik1.1", true},
    {"res/de.vendra.ravik1.metainfo.xml", true},
    {"cmake/Packaging.cmake", true},  // the Debian package's description
    {"tools/slot/ravik1-slot.1", false},
    {"docs/windows.md", false},
};

// Words the texts used for a setting or a mode where the window has its
// own, and the caption each stands for. A text token that begins with one
// (case aside) is wrong; the first that fits names the caption.
struct OtherWord {
  const char* stem;
  const char* caption;
};
constexpr OtherWord kOtherWords[] = {
    {"betriebsart", "Betriebsmodus"},   {"abspieldatei", "Wiedergabedatei"},
    {"abspiel", "Wiedergabe (Play)"},   {"abgespielt", "Anzahl der Wiedergaben"},
    {"aufzeichn", "Aufnahme (Record)"}, {"wiederholung", "Anzahl der Wiedergaben"},
};

std::string WithoutFieldColon(std::string caption) {
  if (caption.ends_with(" :")) caption.resize(caption.size() - 2);
  return caption;
}

// The settings as the window names them: the frames around a choice of
// radio buttons, and the labels of fields (" :" at the end).
struct Setting {
  std::string caption;
  bool isChoice;  // more than one radio: the person sets it
};

std::vector<Setting> WindowSettings() {
  std::vector<Setting> settings;
  const DialogTemplate* main = FindDialogTemplate(IDD_MAIN);
  if (!main) return settings;
  const auto& controls = main->controls;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const ControlTemplate& control = controls[i];
    const std::string text = control.text ? control.text : "";
    if (control.kind == ControlKind::StaticText && text.ends_with(" :")) {
      settings.push_back({WithoutFieldColon(text), true});
    } else if (control.kind == ControlKind::GroupBox && !text.empty()) {
      int radios = 0;
      for (std::size_t k = i + 1; k < controls.size() && controls[k].kind != ControlKind::GroupBox;
           ++k) {
        radios += controls[k].kind == ControlKind::RadioButton;
      }
      if (radios > 0) settings.push_back({text, radios > 1});
    }
  }
  return settings;
}

// Every caption of the main window, without the colon of a field label.
std::vector<std::string> WindowCaptions() {
  std::vector<std::string> captions;
  const DialogTemplate* main = FindDialogTemplate(IDD_MAIN);
  if (!main) return captions;
  for (const ControlTemplate& control : main->controls) {
    if (control.text && *control.text) captions.push_back(WithoutFieldColon(control.text));
  }
  return captions;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A word as written, without a "(s)" or "(bit/s)" behind it and without a
// plural s: "Stopp-Bit(s)", "Stopp-Bits" and "Stopp-Bit" are one word.
std::string Shape(std::string word) {
  if (const auto open = word.find(" ("); open != std::string::npos) word.resize(open);
  if (const auto open = word.find('('); open != std::string::npos) word.resize(open);
  if (word.ends_with('s')) word.pop_back();
  return word;
}

// The same word however it is hyphenated or capitalised.
std::string Key(const std::string& word) {
  std::string key;
  for (char c : Lower(Shape(word))) {
    if (c != '-') key.push_back(c);
  }
  return key;
}

std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> tokens;
  std::string token;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || byte >= 0x80) {
      token.push_back(c);
    } else if (!token.empty()) {
      tokens.push_back(token);
      token.clear();
    }
  }
  if (!token.empty()) tokens.push_back(token);
  return tokens;
}

// The words a text uses for the window's settings that are not the window's.
std::vector<std::string> WrongWords(const std::string& text) {
  std::vector<std::string> wrong;
  const std::vector<Setting> settings = WindowSettings();
  for (const std::string& token : Tokens(text)) {
    for (const Setting& setting : settings) {
      const bool oneWord = Shape(setting.caption).find(' ') == std::string::npos;
      if (oneWord && Key(token) == Key(setting.caption) && Shape(token) != Shape(setting.caption)) {
        wrong.push_back(token + " (das Fenster: " + setting.caption + ")");
      }
    }
    for (const OtherWord& other : kOtherWords) {
      if (Lower(token).starts_with(other.stem)) {
        wrong.push_back(token + " (das Fenster: " + other.caption + ")");
        break;
      }
    }
  }
  return wrong;
}

// The text a reader sees: no roff requests or escapes, no XML tags, every
// run of white space one space.
std::string Readable(const std::string& path, const std::string& raw) {
  std::string text = raw;
  if (path.ends_with(".1")) {
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    text = std::regex_replace(text, std::regex(R"(\\\((lq|rq))"), "\"");
    text = std::regex_replace(text, std::regex(R"(\\f[BIR])"), "");
    text = std::regex_replace(text, std::regex(R"((^|\n)\.[A-Za-z]+ ?)"), "$1");
    text = std::regex_replace(text, std::regex("\""), "");
  } else if (path.ends_with(".xml")) {
    text = std::regex_replace(text, std::regex("<[^>]*>"), " ");
  }
  text = std::regex_replace(text, std::regex(R"(\s+)"), " ");
  return text;
}

std::string Read(const std::string& path) {
  std::ifstream file(std::string(RAVIK_SOURCE_DIR) + "/" + path, std::ios::binary);
  EXPECT_TRUE(file) << "cannot read " << path;
  std::ostringstream content;
  content << file.rdbuf();
  return Readable(path, content.str());
}

std::string Joined(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& word : words) joined += "\n  " + word;
  return joined;
}

TEST(WindowWords, SettingsComeFromTheMainWindowsTemplate) {
  std::vector<std::string> choices;
  for (const Setting& setting : WindowSettings()) {
    if (setting.isChoice) choices.push_back(setting.caption);
  }
  // The frames of the serial line and the mode, the fields of playback and drive.
  EXPECT_GE(choices.size(), 8u) << Joined(choices);
  // Each other word stands for something the window does say.
  const std::vector<std::string> captions = WindowCaptions();
  for (const OtherWord& other : kOtherWords) {
    EXPECT_NE(std::find(captions.begin(), captions.end(), other.caption), captions.end())
        << other.caption << " is no caption of the window";
  }
}

TEST(WindowWords, CatchesTheWordsTheOldReadMeUsed) {
  const std::string old =
      "Im Fenster wählen Sie Baudrate, Datenbits, Stoppbits und Parität, "
      "die Betriebsart, die Abspieldatei und wie oft sie abgespielt wird "
      "(Aufzeichnen oder Abspielen), Start-bit.";
  EXPECT_EQ(WrongWords(old).size(), 8u) << Joined(WrongWords(old));
  EXPECT_TRUE(WrongWords("Daten-Bits, Stopp-Bit(s), 1 Stopp-Bit, 2 Stopp-Bits, Parität, "
                         "Betriebsmodus, Wiedergabedatei, Aufnahme (Record)")
                  .empty());
}

TEST(WindowWords, EveryTextCallsTheSettingsWhatTheWindowCallsThem) {
  for (const Document& document : kDocuments) {
    const std::vector<std::string> wrong = WrongWords(Read(document.path));
    EXPECT_TRUE(wrong.empty()) << document.path << " says" << Joined(wrong);
  }
}

TEST(WindowWords, EveryDescriptionOfTheWindowNamesEachSetting) {
  for (const Document& document : kDocuments) {
    if (!document.describesWindow) continue;
    const std::string text = Read(document.path);
    std::vector<std::string> missing;
    for (const Setting& setting : WindowSettings()) {
      if (setting.isChoice && text.find(setting.caption) == std::string::npos) {
        missing.push_back(setting.caption);
      }
    }
    EXPECT_TRUE(missing.empty()) << document.path << " does not name" << Joined(missing);
  }
}

}  // namespace
