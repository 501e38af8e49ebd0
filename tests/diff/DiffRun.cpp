// The differential run: the real main window over fake sticks, driven by
// gestures from a seed (or from a file), printing after every gesture one
// line of what a person would see. The same source is built for each
// backend; scripts/diff-backends compares their lines.
//
//   diff_gestures seeds FROM TO LENGTH   seeds FROM..TO, LENGTH gestures each
//   diff_gestures play FILE              the gestures of FILE, one a line
//   diff_gestures list SEED LENGTH       the gestures of a seed, one a line
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <stdlib.h>
#endif

#include "Gestures.h"
#include "platform/DialogHooks.h"
#include "platform/Resources.h"
#include "platform/testing/FakeVolumes.h"
#include "platform/testing/TestSeam.h"
#include "res/resource.h"
#include "ui/Ravik1Dlg.h"

namespace difftest {

namespace {

namespace fs = std::filesystem;
using platform::seam::Key;

#ifdef _WIN32
// The drive rules read a Windows folder "C:\dir" as "/C:/dir".
std::string AsVolumePath(std::string path) {
  // Each backslash becomes a forward slash and a slash goes in front, so "C:\tmp\x" reads as
  // "/C:/tmp/x", the form the fake volumes are matched by.
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return "/" + path;
}
#else
// Here a folder path already has the form the volumes use, so it passes through unchanged.
std::string AsVolumePath(std::string path) {
  return path;
}
#endif

// Turns a key name from a gesture line into the seam's key; an unknown name gives nullopt, and Do
// then presses nothing for that gesture.
std::optional<Key> KeyNamed(const std::string& name) {
  static const std::pair<const char*, Key> kKeys[] = {
      {"Tab", Key::Tab},       {"BackTab", Key::BackTab}, {"Enter", Key::Enter},
      {"Escape", Key::Escape}, {"Space", Key::Space},     {"Up", Key::Up},
      {"Down", Key::Down},     {"Left", Key::Left},       {"Right", Key::Right},
      {"AltF4", Key::AltF4},   {"F1", Key::F1},           {"Backspace", Key::Backspace},
      {"End", Key::End}};
  for (const auto& [text, key] : kKeys) {
    if (name == text) return key;
  }
  return std::nullopt;
}

// One line per gesture: a line break in a text is written as "\n".
std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      line += "\\n";
    } else {
      line += c;
    }
  }
  return line;
}

// Writes two uppercase hex digits per byte, high half first, so {0x0A, 0xFF} prints as "0AFF" and
// slot contents can be compared across backends.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

// Three sticks: labels of 0, 5 and 11 bytes (the last with an umlaut,
// one byte in the window's code page); the working directory is on D:.
class Bench {
 public:
  // Takes a fresh folder under the temp directory, named from a random number and a counter, and
  // retries until create_directory reports that it made a new one, so the run never shares sticks
  // with another.
  Bench() {
    std::string pattern = (fs::temp_directory_path() / "ravik-diff-").string();
    for (unsigned n = 0;; ++n) {
      root = pattern + std::to_string(std::rand()) + "-" + std::to_string(n);
      if (fs::create_directory(root)) break;
    }
    const char* labels[] = {"", "STICK", "DÜSSELDORF1"};
    const char* devices[] = {"/dev/sdb1", "/dev/sdc1", "/dev/sdd1"};
    std::vector<platform::seam::FakeVolume> volumes;
    for (int i = 0; i < 3; ++i) {
      // Drives D, E and F become subfolders d, e and f of the root, each registered as a removable
      // vfat volume with its own device and label.
      const fs::path folder = Stick(static_cast<char>('D' + i));
      fs::create_directories(folder);
      volumes.push_back({AsVolumePath(folder.string()), "vfat", devices[i], true, labels[i]});
    }
    // D:'s folder is the working directory. useSource installs the fake source and refers to it,
    // so it is declared after source and is destroyed before it.
    source.emplace(volumes, AsVolumePath(Stick('D').string()));
    useSource.emplace(*source);
  }
  // The error_code form keeps a failed removal from throwing out of the destructor.
  ~Bench() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  // The drive letter in lowercase: 'D' gives root/d.
  fs::path Stick(char drive) const {
    return root / std::string(1, static_cast<char>(drive - 'A' + 'a'));
  }
  // Slot('E', 2) is root/e/Config2.ini.
  fs::path Slot(char drive, int slot) const {
    return Stick(drive) / ("Config" + std::to_string(slot) + ".ini");
  }
  // Removes all nine slot files, ignoring those that are missing, so each sequence starts from
  // empty sticks.
  void RemoveSlotFiles() {
    for (char drive : {'D', 'E', 'F'}) {
      for (int slot = 1; slot <= 3; ++slot) {
        std::error_code ignored;
        fs::remove(Slot(drive, slot), ignored);
      }
    }
  }

  fs::path root;
  std::optional<platform::seam::FakeVolumeSource> source;
  std::optional<platform::seam::ScopedVolumeSource> useSource;
};

class Run {
 public:
  // Collects the IDs of the main dialog's controls in template order, skipping -1; Print reports
  // the controls in this order.
  explicit Run(Bench& bench) : m_bench(bench) {
    const DialogTemplate* main = FindDialogTemplate(IDD_MAIN);
    for (const ControlTemplate& control : main->controls) {
      if (control.id != -1) m_ids.push_back(control.id);
    }
  }

  // One sequence from a fresh window over sticks without slot files.
  void Play(const std::string& label, const std::vector<Gesture>& gestures) {
    m_bench.RemoveSlotFiles();
    Open();
    Print(label + ":0 open");
    int step = 0;
    for (const Gesture& gesture : gestures) {
      ++step;
      // When a gesture has closed the window, the next gesture gets a fresh one, so no gesture
      // acts on a closed window.
      if (!m_driver->IsOpen()) Open();
      Do(gesture);
      Print(label + ":" + std::to_string(step) + " " + Format(gesture));
    }
    // The driver goes before the window it drives.
    m_driver.reset();
    m_window.reset();
  }

 private:
  void Open() {
    // The old driver is dropped before the old window is replaced by the new one.
    m_driver.reset();
    m_window = std::make_unique<CRavik1Dlg>();
    m_driver = platform::seam::Open(*m_window);
    // Exits with 2, the same code as a usage error, so the calling script sees the failure.
    if (!m_driver) {
      std::cerr << "the window did not open\n";
      std::exit(2);
    }
    // Boxes shown by an earlier window are dropped, so the opening line reports only this
    // window's.
    m_boxes.Clear();
  }

  // Arms a hook for a nested modal dialog before acting: if one opens, the hook notes the child's
  // focused control and closes it with Enter or Escape, as the gesture's first letter says.
  void Do(const Gesture& g) {
    m_nested.clear();
    platform::seam::ModalRun run;
    const bool enter = g.closeByEnter;
    platform::seam::OnNextModal(
        [this, enter](platform::seam::DialogDriver& child) {
          m_nested = "focus " + std::to_string(child.FocusedId());
          child.Press(enter ? Key::Enter : Key::Escape);
        },
        &run);
    auto& d = *m_driver;
    switch (g.verb) {
      case Verb::Click:
        d.Click(g.id);
        break;
      case Verb::Type:
        d.Type(g.id, g.text);
        break;
      case Verb::Clear:
        d.Clear(g.id);
        break;
      case Verb::Paste:
        d.Paste(g.id, g.text);
        break;
      case Verb::Press:
        if (const auto key = KeyNamed(g.text)) d.Press(*key);
        break;
      case Verb::Drop:
        d.OpenDropDown(g.id);
        break;
      case Verb::Pick:
        d.PickItem(g.id, g.index);
        break;
      // Put writes the bytes straight into the slot file, bypassing the window, which sees them
      // only on its next load.
      case Verb::Put: {
        const auto bytes = SlotFileBytes(g);
        std::ofstream out(m_bench.Slot(g.drive, g.slot), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        break;
      }
      case Verb::CloseBox:
        d.CloseBox();
        break;
    }
    // A hook still armed means no dialog opened, and disarming it keeps it from catching a later
    // gesture's dialog. Otherwise m_nested gets the template ID, the focus, the result (0 when
    // there is none) and whether the dialog was left open.
    if (platform::g_nextModalHook) {
      platform::g_nextModalHook = nullptr;  // nothing opened
    } else {
      m_nested = "nested " + std::to_string(run.templateId) + " " + m_nested + " ended " +
                 std::to_string(run.result.value_or(0)) + (run.leftOpen ? " left open" : "");
    }
  }

  // Builds one line: whether the window is open and its focus, each control's enabled and check
  // state, the three texts, the drive list and its dropped width, the settings, the boxes since
  // the last line, the nested dialog and every present slot file in hex.
  void Print(const std::string& head) {
    std::ostringstream line;
    line << head << " |";
    const auto& d = *m_driver;
    line << " open=" << d.IsOpen();
    if (d.IsOpen()) {
      line << " focus=" << d.FocusedIndex();
      for (int id : m_ids) {
        const auto state = d.State(id);
        line << ' ' << id << (state.enabled ? "" : "/off");
        if (state.check) line << "/x";
        if (id == IDC_PLAYFILE || id == IDC_REPEAT_VALUE || id == IDC_DRIVE) {
          line << "=\"" << state.text << '"';
        }
        if (id == IDC_DRIVE) {
          line << " list[";
          for (const auto& item : state.items) line << '"' << item << "\",";
          line << "] dropped=" << state.droppedWidth;
        }
      }
    }
    // m_window lives on after its driver reports it closed, until the next Open, so the settings
    // can be read even then.
    const LoggerSettings& s = m_window->Settings();
    line << " settings=" << s.baudCode << ',' << int{s.modeCode} << ',' << int{s.dataBitsCode}
         << ',' << int{s.stopBitsCode} << ',' << int{s.parityCode} << ',' << s.repeatCount;
    for (const auto& box : m_boxes.Calls()) {
      line << " box[" << box.caption << '|' << OneLine(box.text) << '|' << box.style << ']';
    }
    // Cleared after printing, so each box shows on one line only.
    m_boxes.Clear();
    if (!m_nested.empty()) line << " [" << m_nested << ']';
    for (char drive : {'D', 'E', 'F'}) {
      for (int slot = 1; slot <= 3; ++slot) {
        const fs::path path = m_bench.Slot(drive, slot);
        if (!fs::exists(path)) continue;
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        line << ' ' << drive << slot << '=' << Hex(bytes);
      }
    }
    line << '\n';
    const std::string text = line.str();
    // Flushed at once, so every line has left the process even if a later gesture ends it.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }

  Bench& m_bench;
  std::vector<int> m_ids;
  platform::seam::MessageBoxRecorder m_boxes;
  std::unique_ptr<CRavik1Dlg> m_window;
  std::unique_ptr<platform::seam::DialogDriver> m_driver;
  std::string m_nested;
};

int Usage() {
  std::cerr << "usage: diff_gestures seeds FROM TO LENGTH | play FILE | list SEED LENGTH\n";
  return 2;
}

}  // namespace

}  // namespace difftest

int main(int argc, char** argv) {
  using namespace difftest;
#ifdef _WIN32
  // Binary mode keeps "\n" from becoming "\r\n", so the lines match those of the other backend.
  _setmode(_fileno(stdout), _O_BINARY);
#else
  // The offscreen platform lets the window run without a display; overwrite 0 keeps a platform the
  // caller has already chosen.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Listing needs no window, so it is handled before the Bench is made.
  if (args.size() == 3 && args[0] == "list") {
    for (const Gesture& g : Generate(std::stoull(args[1]), std::stoi(args[2])))
      std::cout << Format(g) << '\n';
    return 0;
  }
  // One Bench and one Run serve every sequence; Play removes the slot files between them.
  Bench bench;
  Run run(bench);
  if (args.size() == 4 && args[0] == "seeds") {
    const auto from = std::stoull(args[1]), to = std::stoull(args[2]);
    const int length = std::stoi(args[3]);
    // The range is inclusive: seeds 5 to 7 play three sequences, labelled 5, 6 and 7.
    for (auto seed = from; seed <= to; ++seed) {
      run.Play(std::to_string(seed), Generate(seed, length));
    }
    return 0;
  }
  if (args.size() == 2 && args[0] == "play") {
    std::ifstream in(args[1], std::ios::binary);
    std::vector<Gesture> gestures;
    for (std::string line; std::getline(in, line);) {
      // The carriage return is stripped so files with Windows line ends parse, and empty lines are
      // skipped. A line that does not parse stops with 2 before anything is played.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      const auto gesture = Parse(line);
      if (!gesture) {
        std::cerr << "not a gesture: " << line << '\n';
        return 2;
      }
      gestures.push_back(*gesture);
    }
    run.Play("play", gestures);
    return 0;
  }
  // Any other shape of arguments.
  return Usage();
}
