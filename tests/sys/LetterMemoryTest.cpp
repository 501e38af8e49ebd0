// The letter memory: its rules as a table, its file, and what happens when
// the file cannot be had.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "platform/drives/DriveLetters.h"
#include "platform/drives/LetterMemory.h"
#include "platform/drives/PathMapping.h"
#include "platform/testing/FakeVolumes.h"
#include "tests/sys/SysTestSupport.h"

namespace {

namespace fs = std::filesystem;
using platform::drives::AssignLetters;
using platform::drives::FormatLetterBook;
using platform::drives::LetterBook;
using platform::drives::LetterReport;
using platform::drives::ParseLetterBook;
using platform::drives::RememberedVolume;
using platform::seam::FakeVolume;
using platform::seam::FakeVolumeSource;
using ::testing::HasSubstr;

// A book of absent volumes named by their letters ("x" at D: went away in
// generation 3: {'D', 3}); 0 means present.
LetterBook Book(const std::vector<std::pair<char, std::uint64_t>>& held,
                std::uint64_t generation = 9) {
  LetterBook book{generation, {}};
  for (const auto& [letter, absentSince] : held) {
    book.volumes.push_back({std::string("old ") + letter, letter, absentSince});
  }
  return book;
}

LetterBook EveryLetterHeld(std::uint64_t absentSinceOfK) {
  LetterBook book{9, {}};
  for (char c = 'D'; c <= 'Z'; ++c) {
    book.volumes.push_back({std::string("old ") + c, c, c == 'K' ? absentSinceOfK : 5});
  }
  return book;
}

TEST(LetterMemory, Rules) {
  struct Case {
    const char* name;
    LetterBook book;
    std::vector<std::string> present;
    std::string letters;  // one per present volume; '-' for none
  } cases[] = {
      {"fresh volumes from D: in order", {}, {"a", "b", "c"}, "DEF"},
      {"a present volume keeps its letter", Book({{'F', 0}}), {"a", "old F"}, "DF"},
      {"a returning volume gets its letter back", Book({{'E', 4}}), {"a", "old E"}, "DE"},
      {"a remembered letter is no new volume's", Book({{'D', 3}, {'E', 8}}), {"a"}, "F"},
      {"with every letter held, the longest-absent gives", EveryLetterHeld(1), {"new"}, "K"},
      {"among equally long absent, the lowest letter", EveryLetterHeld(5), {"new"}, "D"},
      {"a present volume never gives its letter", EveryLetterHeld(0), {"new", "old K"}, "DK"},
      {"one gone since the last look gave last", EveryLetterHeld(0), {"new"}, "D"},
      {"beyond Z: no letter", {}, std::vector<std::string>(24, ""), "DEFGHIJKLMNOPQRSTUVWXYZ-"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.present.size() == 24) {
      for (std::size_t i = 0; i < 24; ++i) c.present[i] = "v" + std::to_string(100 + i);
    }
    std::vector<char> letters;
    AssignLetters(c.book, c.present, &letters);
    std::string shown;
    for (const char letter : letters) shown += letter == 0 ? '-' : letter;
    EXPECT_EQ(shown, c.letters);
    // Whatever happened, the book holds each letter once and the present
    // volumes with the letters they got.
    std::vector<char> held;
    for (const RememberedVolume& v : c.book.volumes) held.push_back(v.letter);
    std::sort(held.begin(), held.end());
    EXPECT_EQ(std::adjacent_find(held.begin(), held.end()), held.end());
    for (std::size_t i = 0; i < c.present.size(); ++i) {
      const auto it = std::find_if(c.book.volumes.begin(), c.book.volumes.end(),
                                   [&](const auto& v) { return v.identity == c.present[i]; });
      if (letters[i] == 0) {
        EXPECT_EQ(it, c.book.volumes.end());
      } else {
        ASSERT_NE(it, c.book.volumes.end());
        EXPECT_EQ(it->letter, letters[i]);
        EXPECT_EQ(it->absentSince, 0u);
      }
    }
  }
}

// A hundred sticks one after another: each gets a letter, the memory keeps
// the last 23 (one a letter) and the longest-absent are forgotten first. A
// look that changes nothing leaves the book as it was (nothing is written).
TEST(LetterMemory, BoundedAndStill) {
  LetterBook book;
  std::vector<char> letters;
  for (int i = 0; i < 100; ++i) {
    AssignLetters(book, {"stick " + std::to_string(i)}, &letters);
    ASSERT_EQ(letters[0], 'D' + i % 23) << i;
  }
  ASSERT_EQ(book.volumes.size(), 23u);
  for (const RememberedVolume& v : book.volumes) {
    EXPECT_GE(std::stoi(v.identity.substr(6)), 77) << v.identity;
  }
  EXPECT_EQ(book.volumes.back().identity, "stick 99");
  EXPECT_EQ(book.volumes.back().absentSince, 0u);
  const LetterBook before = book;
  EXPECT_FALSE(AssignLetters(book, {"stick 99"}, &letters));
  EXPECT_EQ(FormatLetterBook(book), FormatLetterBook(before));
}

TEST(LetterMemory, FileTextRoundTripsAndRefusesWhatItDidNotWrite) {
  LetterBook book{7, {{"uuid 1234-ABCD", 'D', 0}, {"label A\tB\\C\nD\x7f size 9", 'Q', 7}}};
  const std::string text = FormatLetterBook(book);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
  const auto back = ParseLetterBook(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(FormatLetterBook(*back), text);
  EXPECT_EQ(back->volumes[1].identity, book.volumes[1].identity);

  const std::string header = "ravik1 letters 1\ngeneration 5\n";
  for (const std::string& bad : {
           std::string("ravik1 letters 2\ngeneration 5\n"),
           std::string("ravik1 letters 1\n"),
           header + "D 0 uuid A\nD 0 uuid B\n",  // one letter twice
           header + "D 0 uuid A\nE 0 uuid A\n",  // one volume twice
           header + "C 0 uuid A\n",              // the root's letter
           header + "D 6 uuid A\n",              // gone in a generation not yet counted
           header + "D 0 uuid A",                // cut short
           header + "D 0 uuid \\x4\n",           // a broken escape
           header + "D x uuid A\n",
           header + "D 0 \n",
       }) {
    EXPECT_FALSE(ParseLetterBook(bad)) << bad;
  }
}

// Two processes over one state folder: each a source of its own.
class KeptLettersTest : public ::testing::Test {
 protected:
  FakeVolumeSource Process(const std::vector<FakeVolume>& volumes) const {
    FakeVolumeSource source(volumes);
    source.stateFolder = state;
    source.lockWaitMs = 50;
    return source;
  }
  static char LetterOf(const FakeVolumeSource& source, const std::string& mountPoint,
                       LetterReport* report = nullptr) {
    for (const auto& drive : platform::drives::ListDrives(source, report)) {
      if (drive.mount.mountPoint == mountPoint) return drive.letter;
    }
    return 0;
  }

  systest::TempFolder temp;
  std::string state = (temp.path() / "state" / "ravik1").string();
  FakeVolume root{.mountPoint = "/", .source = "/dev/sda1"};
  FakeVolume schutz{.mountPoint = "/media/SCHUTZ",
                    .fsType = "vfat",
                    .source = "/dev/sdb1",
                    .removable = true,
                    .label = "SCHUTZ",
                    .uuid = "1111-1111"};
  FakeVolume stick{.mountPoint = "/media/STICK",
                   .fsType = "vfat",
                   .source = "/dev/sdc1",
                   .removable = true,
                   .label = "STICK",
                   .uuid = "2222-2222"};
  FakeVolume neu{.mountPoint = "/media/NEU",
                 .fsType = "vfat",
                 .source = "/dev/sdc1",
                 .removable = true,
                 .label = "NEU",
                 .uuid = "3333-3333"};
};

// The window saw SCHUTZ and STICK; a later process, with STICK pulled and
// NEU in, gives SCHUTZ its D: and NEU a letter STICK never had.
TEST_F(KeptLettersTest, ALetterStaysWithItsVolumeInEveryProcess) {
  FakeVolumeSource window = Process({root, schutz, stick});
  EXPECT_EQ(LetterOf(window, "/media/SCHUTZ"), 'D');
  EXPECT_EQ(LetterOf(window, "/media/STICK"), 'E');
  const FakeVolumeSource tool = Process({root, schutz, neu});
  LetterReport report;
  EXPECT_EQ(LetterOf(tool, "/media/NEU", &report), 'F');
  EXPECT_EQ(report.problem, "");
  EXPECT_EQ(LetterOf(tool, "/media/SCHUTZ"), 'D');
  // The window, still open, sees the same.
  window.Remount({root, schutz, neu});
  EXPECT_EQ(LetterOf(window, "/media/NEU"), 'F');
  EXPECT_TRUE(fs::exists(fs::path(state) / "letters"));
}

// A kept file that cannot be had never stops a save: the process gives
// letters of its own, says why, and leaves the file as it was.
TEST_F(KeptLettersTest, WithoutTheFileTheProcessGivesItsOwnLetters) {
  const auto damaged = [&] {
    fs::create_directories(state);
    std::ofstream(fs::path(state) / "letters") << "ravik1 letters 1\ngeneration x\n";
  };
  int lockFd = -1;
  const auto locked = [&] {
    fs::create_directories(state);
    lockFd = ::open((state + "/letters.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);
  };
  // As a read-only home: the kept letters can be read, not replaced.
  const auto notReplaceable = [&] {
    fs::create_directories(fs::path(state) / "letters.new");
    std::ofstream(fs::path(state) / "letters") << "ravik1 letters 1\ngeneration 1\n";
  };
  const auto noFolder = [&] {
    fs::create_directories(temp.path());
    std::ofstream(temp.path() / "state");  // a file where the folder would be
  };
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* problem;
  } cases[] = {
      {"damaged", damaged, "ist beschädigt"},
      {"locked", locked, "von einem anderen Programm gesperrt"},
      {"not replaceable", notReplaceable, "kann nicht geschrieben werden"},
      {"folder cannot be made", noFolder, "kann nicht angelegt werden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(temp.path() / "state");
    c.arrange();
    const std::string before = systest::ReadBytes(fs::path(state) / "letters");
    const bool unread = std::string(c.name) != "not replaceable";
    fs::create_directories(temp.path() / "stick");
    FakeVolume real = stick;
    real.mountPoint = (temp.path() / "stick").string();
    FakeVolumeSource process = Process({root, schutz, real});
    LetterReport report;
    EXPECT_EQ(LetterOf(process, real.mountPoint, &report), 'E');
    EXPECT_THAT(report.problem, HasSubstr(c.problem));
    EXPECT_EQ(report.lettersUnread, unread) << "only letters read from the file are the window's";
    const auto mapped = platform::drives::MapWindowsPath("E:\\Config1.ini", process);
    EXPECT_EQ(mapped.error, 0);
    EXPECT_EQ(mapped.path, real.mountPoint + "/Config1.ini");
    EXPECT_EQ(systest::ReadBytes(fs::path(state) / "letters"), before);
    // Its own letters stay with their volumes while the file stays away.
    process.Remount({root, real});
    EXPECT_EQ(LetterOf(process, real.mountPoint), 'E');
    if (lockFd >= 0) {
      ::close(lockFd);
      lockFd = -1;
      // Once the lock is free, the letters given are kept.
      EXPECT_EQ(LetterOf(process, real.mountPoint, &report), 'E');
      EXPECT_EQ(report.problem, "");
    }
  }
}

// The state folder and its files are the program's own: a link, a FIFO or
// a folder in their place is never followed, opened or waited on; the
// process goes on with letters of its own and says why.
TEST_F(KeptLettersTest, NothingButTheFilesThemselvesIsTaken) {
  const fs::path folder(state);
  const fs::path elsewhere = temp.path() / "elsewhere";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* problem;
  } cases[] = {
      {"a FIFO at the letters", [&] { ASSERT_EQ(::mkfifo((folder / "letters").c_str(), 0600), 0); },
       "ist beschädigt (sie ist keine gewöhnliche Datei)"},
      {"a FIFO at the lock",
       [&] { ASSERT_EQ(::mkfifo((folder / "letters.lock").c_str(), 0600), 0); },
       "letters.lock' ist keine gewöhnliche Datei"},
      {"a folder at the letters", [&] { fs::create_directory(folder / "letters"); },
       "ist beschädigt (sie ist keine gewöhnliche Datei)"},
      {"a link at the letters",
       [&] {
         systest::WriteBytes(elsewhere / "letters", "ravik1 letters 1\ngeneration 1\n");
         fs::create_symlink(elsewhere / "letters", folder / "letters");
       },
       "ist beschädigt (sie ist keine gewöhnliche Datei)"},
      {"a link at the state folder",
       [&] {
         fs::remove(folder);
         fs::create_symlink(elsewhere, folder);
       },
       "kann nicht angelegt werden: dort liegt ein Verweis"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(temp.path() / "state");
    fs::remove_all(elsewhere);
    fs::create_directories(folder);
    fs::create_directories(elsewhere);
    c.arrange();
    fs::create_directories(temp.path() / "stick");
    FakeVolume real = stick;
    real.mountPoint = (temp.path() / "stick").string();
    const FakeVolumeSource process = Process({root, schutz, real});
    LetterReport report;
    auto look =
        std::async(std::launch::async, [&] { return LetterOf(process, real.mountPoint, &report); });
    if (look.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
      ADD_FAILURE() << "the look waits on the FIFO";
      for (const char* name : {"letters", "letters.lock"}) {  // let it go
        const int fd = ::open((folder / name).c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
      }
    }
    EXPECT_EQ(look.get(), 'E');
    EXPECT_THAT(report.problem, HasSubstr(c.problem));
    EXPECT_TRUE(report.lettersUnread);
    EXPECT_EQ(systest::ListFolder(elsewhere).count("letters.lock"), 0u) << "nothing made there";
  }
}

// The temporary file is made afresh: a second name of another file or a
// link left under its name is not written through.
TEST_F(KeptLettersTest, TheTemporaryFileIsMadeAfresh) {
  const fs::path folder(state);
  const fs::path precious = temp.path() / "precious";
  const struct {
    const char* name;
    void (*plant)(const fs::path& target, const fs::path& at);
  } cases[] = {
      {"a second name",
       [](const fs::path& target, const fs::path& at) { fs::create_hard_link(target, at); }},
      {"a link",
       [](const fs::path& target, const fs::path& at) { fs::create_symlink(target, at); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(temp.path() / "state");
    fs::create_directories(folder);
    systest::WriteBytes(precious, "not the letters\n");
    c.plant(precious, folder / "letters.new");
    const FakeVolumeSource process = Process({root, schutz, stick});
    LetterReport report;
    EXPECT_EQ(LetterOf(process, "/media/STICK", &report), 'E');
    EXPECT_EQ(report.problem, "");
    EXPECT_EQ(systest::ReadBytes(precious), "not the letters\n");
    const auto kept = ParseLetterBook(systest::ReadBytes(folder / "letters"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->volumes.size(), 2u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "letters.new")));
  }
}

}  // namespace
