// The window and ravik1-slot, two processes over the same sticks and the
// same kept letters, while sticks are plugged, pulled and swapped in
// sequences made from seeds: both always show the same letters, no two
// sticks share one, a stick keeps its letter for good, a new stick takes
// the lowest letter no stick ever had, and a bare letter reaches the same
// stick in both.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A child process with pipes to its standard input and output.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    m_in = ::fdopen(in[1], "w");
    m_out = ::fdopen(out[0], "r");
  }
  ~Child() {
    if (m_in) std::fclose(m_in);
    if (m_out) std::fclose(m_out);
    if (m_pid > 0) ::waitpid(m_pid, &m_status, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  void Send(const std::string& line) {
    std::fputs((line + "\n").c_str(), m_in);
    std::fflush(m_in);
  }
  // The lines up to the closing "." (or to the end of the output).
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    char* buffer = nullptr;
    std::size_t size = 0;
    while (::getline(&buffer, &size, m_out) > 0) {
      std::string line(buffer);
      if (!line.empty() && line.back() == '\n') line.pop_back();
      if (line == ".") break;
      lines.push_back(line);
    }
    std::free(buffer);
    return lines;
  }
  // Reads to the end and waits; the exit status.
  int Finish() {
    std::fclose(m_in);
    m_in = nullptr;
    m_all = Lines();
    std::fclose(m_out);
    m_out = nullptr;
    ::waitpid(m_pid, &m_status, 0);
    m_pid = -1;
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
  }
  const std::vector<std::string>& All() const { return m_all; }

 private:
  pid_t m_pid = -1;
  int m_status = 0;
  FILE* m_in = nullptr;
  FILE* m_out = nullptr;
  std::vector<std::string> m_all;
};

struct Stick {
  std::string label;  // unique: "S07"
  std::string uuid;   // "" for one told by its device and label
  std::string device;
  bool mounted = true;  // else the desktop has not mounted it
};

class TwoProcessLettersTest : public ::testing::TestWithParam<unsigned> {
 protected:
  TwoProcessLettersTest() {
    std::string pattern = (fs::temp_directory_path() / "ravik-letters-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp";
    root = pattern;
    fs::create_directories(root / "media");
  }
  ~TwoProcessLettersTest() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  fs::path Folder(const Stick& stick) const { return root / "media" / stick.label; }

  // The sticks as they are now, for both processes.
  void WriteVolumes(const std::vector<Stick>& present) const {
    std::ofstream out(root / "volumes.new");
    out << "/\text4\t/dev/sda1\t0\t\t\t\n";
    for (const Stick& s : present) {
      fs::create_directories(Folder(s));
      out << (s.mounted ? Folder(s).string() : "") << "\tvfat\t" << s.device << "\t1\t" << s.label
          << '\t' << s.uuid << '\t' << (s.mounted ? "" : Folder(s).string()) << '\n';
    }
    out.close();
    fs::rename(root / "volumes.new", root / "volumes");  // a peer never reads half a file
  }

  std::vector<std::string> PeerArgs(const char* mode) const {
    return {LETTERS_PEER, mode, (root / "state").string(), (root / "volumes").string()};
  }

  // "D: S07" to S07 by letter, from the window's open list.
  static std::map<char, std::string> WindowLetters(const std::vector<std::string>& lines) {
    std::map<char, std::string> letters;
    for (const std::string& line : lines) {
      const std::string entry = line.substr(0, line.find('\t'));
      if (entry.size() < 3 || entry[1] != ':') continue;
      EXPECT_TRUE(letters.emplace(entry[0], entry.substr(3)).second) << "twice: " << entry;
    }
    return letters;
  }
  // The same from the lines of ravik1-slot drives.
  static std::map<char, std::string> ToolLetters(const std::vector<std::string>& lines) {
    std::map<char, std::string> letters;
    for (const std::string& line : lines) {
      if (line.size() < 3 || line[1] != ':') continue;
      const std::size_t end = line.find("  ", 2);  // the label is padded to the type
      const std::string label = end <= 3 ? "" : line.substr(3, end - 3);
      EXPECT_TRUE(letters.emplace(line[0], label).second) << "twice: " << line;
    }
    return letters;
  }

  std::map<char, std::string> ToolDrives() const {
    Child tool([&] {
      auto args = PeerArgs("tool");
      args.push_back("drives");
      return args;
    }());
    EXPECT_EQ(tool.Finish(), 0);
    return ToolLetters(tool.All());
  }

  fs::path root;
};

TEST_P(TwoProcessLettersTest, PlugPullAndSwap) {
  std::mt19937 random(GetParam());
  std::vector<Stick> pool;
  for (int i = 0; i < 12; ++i) {
    char label[8];
    std::snprintf(label, sizeof label, "S%02d", i);
    char uuid[16];
    std::snprintf(uuid, sizeof uuid, "%04X-%04X", 0x1000 + i, 0x2000 + i * 7);
    // A few sticks have no serial the system can read.
    pool.push_back(
        {label, i % 4 == 3 ? "" : uuid, "/dev/sd" + std::to_string(20 + i), random() % 3 != 0});
  }
  std::vector<Stick> present;
  std::vector<Stick> away = pool;
  std::map<std::string, char> given;  // by label: every stick keeps its letter for good
  std::unique_ptr<Child> window;

  for (int step = 0; step < 24; ++step) {
    // Plug, pull or swap (pull one, plug another), one new stick at most.
    const auto action = random() % 3;
    std::string what;
    if ((action != 1 || present.empty()) && !away.empty()) {
      if (action == 2 && !present.empty()) {
        const std::size_t pulled = random() % present.size();
        what += "pull " + present[pulled].label + ", ";
        away.push_back(present[pulled]);
        present.erase(present.begin() + static_cast<long>(pulled));
      }
      const std::size_t plugged = random() % (away.size() - (action == 2 ? 1 : 0));
      what += "plug " + away[plugged].label;
      present.push_back(away[plugged]);
      away.erase(away.begin() + static_cast<long>(plugged));
    } else if (!present.empty()) {
      const std::size_t pulled = random() % present.size();
      what = "pull " + present[pulled].label;
      away.push_back(present[pulled]);
      present.erase(present.begin() + static_cast<long>(pulled));
    }
    SCOPED_TRACE("seed " + std::to_string(GetParam()) + " step " + std::to_string(step) + ": " +
                 what);
    WriteVolumes(present);
    // Now and then the window is closed and started again.
    if (!window || random() % 6 == 0) {
      window.reset();
      window = std::make_unique<Child>(PeerArgs("window"));
    }

    std::map<char, std::string> inWindow, inTool;
    if (random() % 2 == 0) {
      window->Send("look");
      inWindow = WindowLetters(window->Lines());
      inTool = ToolDrives();
    } else {
      inTool = ToolDrives();
      window->Send("look");
      inWindow = WindowLetters(window->Lines());
    }
    ASSERT_EQ(inWindow, inTool);
    ASSERT_EQ(inTool.erase('C'), 1u) << "the root";
    ASSERT_EQ(inTool.size(), present.size());
    for (const auto& [letter, label] : inTool) {
      const auto known = given.find(label);
      if (known != given.end()) {
        EXPECT_EQ(letter, known->second) << label << " keeps its letter";
        continue;
      }
      // New: the lowest letter that no stick ever had.
      std::set<char> taken;
      for (const auto& [otherLabel, otherLetter] : given) taken.insert(otherLetter);
      char lowest = 'D';
      while (taken.contains(lowest)) ++lowest;
      EXPECT_EQ(letter, lowest) << label << " is new";
      given[label] = letter;
    }

    // A bare letter reaches the same stick in both: the window saves slot
    // 1 through it, the tool writes slot 2.
    std::vector<const Stick*> mounted;
    for (const Stick& s : present) {
      if (s.mounted) mounted.push_back(&s);
    }
    if (mounted.empty()) continue;
    const Stick& target = *mounted[random() % mounted.size()];
    const char letter = given.at(target.label);
    fs::remove(Folder(target) / "Config1.ini");
    fs::remove(Folder(target) / "Config2.ini");
    window->Send(std::string("save ") + letter);
    EXPECT_TRUE(window->Lines().empty()) << "no message";
    Child tool([&] {
      auto args = PeerArgs("tool");
      for (const char* arg : {"write", "", "--slot", "2"}) args.push_back(arg);
      args[5] = std::string(1, letter) + ": " + target.label;
      return args;
    }());
    EXPECT_EQ(tool.Finish(), 0);
    EXPECT_TRUE(fs::exists(Folder(target) / "Config1.ini")) << target.label;
    EXPECT_TRUE(fs::exists(Folder(target) / "Config2.ini")) << target.label;
  }
  window->Send("quit");
  window.reset();
}

INSTANTIATE_TEST_SUITE_P(Seeds, TwoProcessLettersTest, ::testing::Values(1u, 2u, 3u, 4u));

}  // namespace
