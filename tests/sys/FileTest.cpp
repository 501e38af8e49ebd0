#include "platform/File.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/testing/FakeVolumes.h"
#include "platform/testing/Faults.h"
#include "platform/testing/linux/FileSystemMagic.h"
#include "tests/sys/MountNamespace.h"
#include "tests/sys/SysTestSupport.h"

namespace {

namespace fs = std::filesystem;
using platform::seam::FakeVolumeSource;
using platform::seam::ScopedCorruptReads;
using platform::seam::ScopedFault;
using platform::seam::ScopedFileSystemMagic;
using platform::seam::ScopedTransferLimit;
using platform::seam::ScopedVolumeSource;
using platform::seam::SysCall;

const std::string kRecord("\x00\x60\x06\x00\x00\x03PLAYFILE.TXT\x01", 19);

std::string OldContent() {
  std::string bytes;
  for (int i = 0; i < 100; ++i) bytes.push_back(static_cast<char>('A' + i % 26));
  return bytes;
}

ino_t InodeOf(const fs::path& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_ino;
}

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// A stick mounted on a real folder: E:\ is stick().
class FileTest : public ::testing::Test {
 protected:
  FileTest()
      : m_volumes({{.mountPoint = "/", .source = "/dev/sda1"},
                   {.mountPoint = m_temp.path() / "d",
                    .fsType = "vfat",
                    .source = "/dev/sdb1",
                    .removable = true},
                   {.mountPoint = m_temp.path() / "e",
                    .fsType = "vfat",
                    .source = "/dev/sdc1",
                    .removable = true}}),
        m_guard(m_volumes) {
    fs::create_directory(m_temp.path() / "d");
    fs::create_directory(stick());
  }

  fs::path stick() const { return m_temp.path() / "e"; }
  fs::path outside() const { return m_temp.path(); }  // on no stick
  fs::path m_dStick() const { return m_temp.path() / "d"; }
  fs::path slot() const { return stick() / "Config1.ini"; }

  // Saves kRecord as one save does; returns where it stopped.
  enum class Stop { none, open, write, close };
  Stop Save(const char* path, CFileException* raised = nullptr) {
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::kSaveFlags, &error)) return Stop::open;
    try {
      file.Write(kRecord.data(), static_cast<UINT>(kRecord.size()));
    } catch (const CFileException& e) {
      if (raised) *raised = e;
      return Stop::write;
    }
    try {
      file.Close();
    } catch (const CFileException& e) {
      if (raised) *raised = e;
      return Stop::close;
    }
    return Stop::none;
  }

 private:
  systest::TempFolder m_temp;
  FakeVolumeSource m_volumes;
  ScopedVolumeSource m_guard;
};

TEST_F(FileTest, SaveReplacesTheSlotFileWhole) {
  for (const std::optional<std::size_t> limit : {std::optional<std::size_t>{}, {3}}) {
    SCOPED_TRACE(limit ? "writes of 3 bytes" : "full writes");
    systest::WriteBytes(slot(), OldContent());
    fs::permissions(slot(), fs::perms(0640));
    std::optional<ScopedTransferLimit> slow;
    if (limit) slow.emplace(*limit);
    ASSERT_EQ(Save("E:\\Config1.ini"), Stop::none);
    EXPECT_EQ(systest::ReadBytes(slot()), kRecord);
    EXPECT_EQ(ModeOf(slot()), 0640u);  // the old file's mode
    EXPECT_EQ(systest::ListFolder(stick()), std::set<std::string>{"Config1.ini"});
  }
}

// A new slot file gets the mode an ordinary create would give it.
TEST_F(FileTest, SaveCreatesAMissingSlotFileAsTheUmaskSays) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    SCOPED_TRACE(mask);
    fs::remove(stick() / "Config2.ini");
    const mode_t previous = ::umask(mask);
    const Stop stop = Save("E:\\Config2.ini");
    ::umask(previous);
    ASSERT_EQ(stop, Stop::none);
    EXPECT_EQ(systest::ReadBytes(stick() / "Config2.ini"), kRecord);
    EXPECT_EQ(ModeOf(stick() / "Config2.ini"), 0666u & ~mask);
    EXPECT_EQ(systest::ListFolder(stick()), std::set<std::string>{"Config2.ini"});
  }
}

// A full medium has no room for the temporary file: an existing slot file
// is rewritten where it lies; without one the save fails and says so.
TEST_F(FileTest, FullMediumRewritesAnExistingSlotFileInPlace) {
  struct Case {
    const char* what;
    std::string old;  // empty: no slot file before
    std::vector<std::pair<SysCall, int>> faults;
    Stop stop;
    std::string after;  // the slot file afterwards; empty: none
  };
  const std::string record(19, 'o');  // an old record: the usual case
  const Case cases[] = {
      {"no room for the new bytes", record, {{SysCall::write, ENOSPC}}, Stop::none, kRecord},
      {"read-only on write", record, {{SysCall::write, EROFS}}, Stop::write, record},
      {"no room for the name", record, {{SysCall::create, ENOSPC}}, Stop::none, kRecord},
      {"found full when flushed", record, {{SysCall::fsync, ENOSPC}}, Stop::none, kRecord},
      {"over quota", record, {{SysCall::write, EDQUOT}}, Stop::none, kRecord},
      {"a longer file is cut to the record",
       OldContent(),
       {{SysCall::write, ENOSPC}},
       Stop::none,
       kRecord},
      {"in place fails too",
       record,
       {{SysCall::write, ENOSPC}, {SysCall::open, EIO}},
       Stop::close,
       record},
      {"no slot file to rewrite", "", {{SysCall::write, ENOSPC}}, Stop::write, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(stick());
    fs::create_directory(stick());
    if (!c.old.empty()) {
      systest::WriteBytes(slot(), c.old);
      fs::permissions(slot(), fs::perms(0640));
    }
    CFileException raised;
    Stop stop;
    {
      std::vector<std::unique_ptr<ScopedFault>> armed;
      for (const auto& [call, error] : c.faults)
        armed.push_back(std::make_unique<ScopedFault>(call, error));
      stop = Save("E:\\Config1.ini", &raised);
    }
    EXPECT_EQ(stop, c.stop);
    if (stop != Stop::none) {
      EXPECT_EQ(raised.m_cause, CFileException::CauseOfError(c.faults[0].second));
      EXPECT_FALSE(raised.m_replaced);
      EXPECT_EQ(raised.m_noOldFile, c.old.empty());
    }
    if (c.after.empty()) {
      EXPECT_TRUE(systest::ListFolder(stick()).empty());
    } else {
      EXPECT_EQ(systest::ReadBytes(slot()), c.after);
      EXPECT_EQ(ModeOf(slot()), 0640u);
      EXPECT_EQ(systest::ListFolder(stick()), std::set<std::string>{"Config1.ini"});
    }
  }
}

// A save killed between creating its temporary file and the rename leaves
// that file behind; the next save to the folder takes it away. A save still
// running elsewhere holds a lock on its own, which stays.
TEST_F(FileTest, SaveRemovesTemporaryFilesOfInterruptedSaves) {
  systest::WriteBytes(stick() / ".ravik1-save-a1B2c3", kRecord);
  systest::WriteBytes(stick() / ".ravik1-save-Empty0", "");  // killed before the write
  systest::WriteBytes(stick() / ".ravik1-save-Busy00", kRecord);
  systest::WriteBytes(stick() / ".ravik1-save-notours", kRecord);  // not a name a save makes
  const int busy = ::open((stick() / ".ravik1-save-Busy00").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(busy, 0);
  ASSERT_EQ(::flock(busy, LOCK_EX), 0);
  // The lock must belong to another open file, as another program's would.
  const pid_t child = ::fork();
  if (child == 0) {
    ::_exit(Save("E:\\Config1.ini") == Stop::none ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(busy);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(systest::ListFolder(stick()),
            (std::set<std::string>{"Config1.ini", ".ravik1-save-Busy00", ".ravik1-save-notours"}));
}

TEST_F(FileTest, SaveThroughALinkReplacesTheFileItNames) {
  systest::WriteBytes(stick() / "real.ini", OldContent());
  fs::create_symlink("real.ini", slot());
  ASSERT_EQ(Save("E:\\Config1.ini"), Stop::none);
  EXPECT_TRUE(fs::is_symlink(slot()));
  EXPECT_EQ(systest::ReadBytes(stick() / "real.ini"), kRecord);
}

// Every way a save can fail leaves the old slot file byte for byte as it
// was, with its mode, and no temporary file beside it.
TEST_F(FileTest, FailedSaveKeepsTheOldFile) {
  struct Case {
    const char* what;
    std::function<void()> arrange;  // runs with the old file in place
    std::optional<SysCall> call;
    int error = 0;
    int skip = 0;
    Stop stop;
    const char* path = "E:\\Config1.ini";
  };
  const Case cases[] = {
      {"I/O error on write", {}, SysCall::write, EIO, 0, Stop::write},
      {"flush fails", {}, SysCall::fsync, EIO, 0, Stop::close},
      {"close fails", {}, SysCall::close, EIO, 0, Stop::close},
      {"rename fails", {}, SysCall::rename, EIO, 0, Stop::close},
      // The kernel remounts a failing stick read-only in the middle of a save.
      {"read-only on write", {}, SysCall::write, EROFS, 0, Stop::write},
      {"read-only on flush", {}, SysCall::fsync, EROFS, 0, Stop::close},
      {"read-only on rename", {}, SysCall::rename, EROFS, 0, Stop::close},
      {"temporary file cannot be made", {}, SysCall::create, EROFS, 0, Stop::open},
      {"slot file is read-only",
       [&] { fs::permissions(slot(), fs::perms(0444)); },
       {},
       0,
       0,
       Stop::open},
      {"folder does not exist", {}, {}, 0, 0, Stop::open, "E:\\missing\\Config1.ini"},
      {"no such drive", {}, {}, 0, 0, Stop::open, "F:\\Config1.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(stick());
    fs::create_directory(stick());
    systest::WriteBytes(slot(), OldContent());
    if (c.arrange) c.arrange();
    const mode_t mode = ModeOf(slot());
    CFileException raised;
    {
      std::optional<ScopedFault> fault;
      if (c.call) fault.emplace(*c.call, c.error, c.skip);
      EXPECT_EQ(Save(c.path, &raised), c.stop);
    }
    if (c.stop == Stop::write || c.stop == Stop::close) {
      EXPECT_EQ(raised.m_lOsError, c.error);
      EXPECT_EQ(raised.m_cause, CFileException::CauseOfError(c.error));
      EXPECT_EQ(raised.m_strFileName, c.path);
    }
    EXPECT_EQ(systest::ReadBytes(slot()), OldContent());
    EXPECT_EQ(ModeOf(slot()), mode);
    EXPECT_EQ(systest::ListFolder(stick()), std::set<std::string>{"Config1.ini"});
  }
}

TEST_F(FileTest, WriteThatMovesNothingFails) {
  systest::WriteBytes(slot(), OldContent());
  const ScopedTransferLimit stalled(0);
  CFileException raised;
  EXPECT_EQ(Save("E:\\Config1.ini", &raised), Stop::write);
  EXPECT_EQ(raised.m_lOsError, EIO);
  EXPECT_EQ(systest::ReadBytes(slot()), OldContent());
  EXPECT_EQ(systest::ListFolder(stick()), std::set<std::string>{"Config1.ini"});
}

// Once the new file has replaced the old one, a folder that cannot be
// flushed is still reported: the save may not be on the medium.
TEST_F(FileTest, FolderFlushFailureIsReported) {
  systest::WriteBytes(slot(), OldContent());
  const ScopedFault fault(SysCall::fsync, EIO, /*skip=*/1);
  CFileException raised;
  EXPECT_EQ(Save("E:\\Config1.ini", &raised), Stop::close);
  EXPECT_EQ(raised.m_lOsError, EIO);
  EXPECT_EQ(systest::ListFolder(stick()), std::set<std::string>{"Config1.ini"});
}

TEST_F(FileTest, SaveLeftOpenIsDiscarded) {
  systest::WriteBytes(slot(), OldContent());
  {
    CFile file;
    ASSERT_TRUE(file.Open("E:\\Config1.ini", CFile::kSaveFlags));
    file.Write(kRecord.data(), static_cast<UINT>(kRecord.size()));
  }  // as when an exception unwinds past the file
  EXPECT_EQ(systest::ReadBytes(slot()), OldContent());
  EXPECT_EQ(systest::ListFolder(stick()), std::set<std::string>{"Config1.ini"});
}

TEST_F(FileTest, OnlyTheTwoFlagValuesOpen) {
  systest::WriteBytes(slot(), OldContent());
  for (const UINT flags : std::initializer_list<UINT>{
           CFile::modeRead, CFile::modeWrite | CFile::modeCreate,
           CFile::modeReadWrite | CFile::modeCreate, CFile::kSaveFlags | 0x4000u}) {
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open("E:\\Config1.ini", flags, &error)) << flags;
  }
  EXPECT_EQ(systest::ReadBytes(slot()), OldContent());
}

// A read-only stick: a tmpfs remounted read-only in a mount namespace of a
// child process, so no privilege is needed and nothing outside changes.
TEST_F(FileTest, ReadOnlyMediumFailsTheOpen) {
  const std::string folder = stick().string();
  const int status = systest::InMountNamespace([&] {
    if (::mount("stick", folder.c_str(), "tmpfs", 0, "size=64k") != 0) return systest::kNoNamespace;
    systest::WriteBytes(folder + "/Config1.ini", OldContent());
    if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      return systest::kNoNamespace;
    }
    CFile file;
    if (file.Open("E:\\Config1.ini", CFile::kSaveFlags)) return 1;
    if (systest::ReadBytes(folder + "/Config1.ini") != OldContent()) return 2;
    if (systest::ListFolder(folder) != std::set<std::string>{"Config1.ini"}) return 3;
    return 0;
  });
  if (status == systest::kNoNamespace) GTEST_SKIP() << "no user and mount namespaces here";
  EXPECT_EQ(status, 0) << "1: open succeeded, 2: file changed, 3: file left behind";
}

TEST_F(FileTest, LoadOpensOnlyRegularFiles) {
  fs::create_directory(stick() / "Config1.ini");
  ASSERT_EQ(::mkfifo((stick() / "Config2.ini").c_str(), 0644), 0);
  fs::create_symlink("gone.ini", stick() / "Config3.ini");
  ::alarm(10);  // a load that waited on the FIFO would hang the suite
  for (const char* path :
       {"E:\\Config1.ini", "E:\\Config2.ini", "E:\\Config3.ini", "E:\\Config4.ini"}) {
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(path, CFile::kLoadFlags, &error)) << path;
    EXPECT_NE(error.m_cause, CFileException::none) << path;
  }
  ::alarm(0);
}

TEST_F(FileTest, ReadStopsAtTheEndOfTheFile) {
  struct Case {
    std::size_t size;
    std::optional<std::size_t> limit;
    UINT expected;
  };
  const std::string twenty = kRecord + "X";
  for (const Case& c : {Case{18, {}, 18}, Case{0, {}, 0}, Case{20, {}, 19}, Case{20, 4, 19}}) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes");
    systest::WriteBytes(slot(), twenty.substr(0, c.size));
    std::optional<ScopedTransferLimit> slow;
    if (c.limit) slow.emplace(*c.limit);
    const ScopedFault interrupted(SysCall::read, EINTR);  // a signal: the read is made again
    CFile file;
    ASSERT_TRUE(file.Open("E:\\Config1.ini", CFile::kLoadFlags));
    char buffer[19] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), c.expected);
    EXPECT_EQ(std::string(buffer, c.expected), twenty.substr(0, c.expected));
    file.Close();
  }
}

TEST_F(FileTest, ReadErrorIsRaised) {
  systest::WriteBytes(slot(), kRecord);
  CFile file;
  ASSERT_TRUE(file.Open("E:\\Config1.ini", CFile::kLoadFlags));
  const ScopedFault fault(SysCall::read, EIO);
  char buffer[19];
  try {
    file.Read(buffer, sizeof buffer);
    ADD_FAILURE() << "no exception";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::hardIO);
    EXPECT_EQ(e.m_lOsError, EIO);
    EXPECT_NE(std::string(e.what()).find("E:\\Config1.ini"), std::string::npos);
  }
}

// Remove takes a regular file's name away and only returns once the
// folder is flushed; a folder, a link or a FIFO of a slot's name is not a
// slot file and stays, as does what a link leads to; what stays says why.
TEST_F(FileTest, RemoveTakesTheNameAndFlushesTheFolder) {
  systest::WriteBytes(slot(), kRecord);
  systest::WriteBytes(outside() / "mine.ini", kRecord);
  fs::create_symlink(outside() / "mine.ini", stick() / "Config2.ini");
  fs::create_directory(stick() / "Config3.ini");
  ASSERT_EQ(::mkfifo((stick() / "Config5.ini").c_str(), 0644), 0);
  CFile::Remove("E:\\Config1.ini");
  EXPECT_FALSE(fs::exists(slot()));
  for (const char* path : {"E:\\Config2.ini", "E:\\Config5.ini"}) {
    EXPECT_THROW(CFile::Remove(path), CFileException) << path;
  }
  EXPECT_TRUE(fs::is_symlink(stick() / "Config2.ini"));
  EXPECT_TRUE(fs::is_fifo(stick() / "Config5.ini"));
  EXPECT_TRUE(fs::exists(outside() / "mine.ini"));

  systest::WriteBytes(slot(), kRecord);
  struct Case {
    const char* path;
    int cause;
    std::optional<SysCall> fault;
    int skip;    // calls of that kind that go through first
    bool stays;  // slot 1 is still there
  };
  // The file is held before its name goes; each flush that fails is told.
  for (const Case& c :
       {Case{"E:\\Config3.ini", CFileException::accessDenied, {}, 0, true},
        Case{"E:\\Config4.ini", CFileException::fileNotFound, {}, 0, true},
        Case{"STICK\\Config1.ini", CFileException::fileNotFound, {}, 0, true},
        Case{"E:\\Config1.ini", CFileException::hardIO, SysCall::open, 0, true},
        Case{"E:\\Config1.ini", CFileException::hardIO, SysCall::fsync, 1, false},
        Case{"E:\\Config1.ini", CFileException::hardIO, SysCall::fsync, 0, false}}) {
    SCOPED_TRACE(c.path);
    if (!fs::exists(slot())) systest::WriteBytes(slot(), kRecord);
    std::optional<ScopedFault> fault;
    if (c.fault) fault.emplace(*c.fault, EIO, c.skip);
    try {
      CFile::Remove(c.path);
      ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
      EXPECT_EQ(e.m_cause, c.cause);
      EXPECT_EQ(e.m_strFileName, c.path);
    }
    EXPECT_EQ(fs::exists(slot()), c.stays);
  }
  EXPECT_TRUE(fs::is_directory(stick() / "Config3.ini"));
}

// A slot file that is a link is followed only while it stays on the stick:
// a stick prepared elsewhere must not make a save overwrite, or a load
// read, a file of this machine.
TEST_F(FileTest, LinksLeadingOffTheStickAreNotFollowed) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    const char* path = "E:\\Config1.ini";
  };
  const fs::path victim = outside() / "victim";
  const Case cases[] = {
      {"absolute link", [&] { fs::create_symlink(victim, slot()); }},
      {"relative link climbing out", [&] { fs::create_symlink("../victim", slot()); }},
      {"link onto another stick",
       [&] {
         systest::WriteBytes(m_dStick() / "Config1.ini", OldContent());
         fs::create_symlink("../d/Config1.ini", slot());
       }},
      {"folder that is a link",
       [&] { fs::create_directory_symlink(outside(), stick() / "shared"); }, "E:\\shared\\victim"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(stick());
    fs::create_directory(stick());
    fs::remove(m_dStick() / "Config1.ini");
    systest::WriteBytes(victim, OldContent());
    c.arrange();
    EXPECT_EQ(Save(c.path), Stop::open);
    CFile load;
    EXPECT_FALSE(load.Open(c.path, CFile::kLoadFlags));
    EXPECT_EQ(systest::ReadBytes(victim), OldContent());
    EXPECT_FALSE(fs::exists(m_dStick() / "Config1.ini") &&
                 systest::ReadBytes(m_dStick() / "Config1.ini") != OldContent());
  }
  // A link that stays on the stick is followed, and the link stays.
  fs::remove_all(stick());
  fs::create_directories(stick() / "real");
  systest::WriteBytes(stick() / "real" / "slot.ini", OldContent());
  fs::create_symlink("real/slot.ini", slot());
  ASSERT_EQ(Save("E:\\Config1.ini"), Stop::none);
  EXPECT_TRUE(fs::is_symlink(slot()));
  EXPECT_EQ(systest::ReadBytes(stick() / "real" / "slot.ini"), kRecord);
}

// Links are followed only as the kernel's link protection lets the one
// running the program follow them, whatever fs.protected_symlinks is set
// to and root included: another user's link in a sticky folder anyone may
// write to is not followed unless the folder's owner made it, and another
// user's link leads only to what that user owns (else a user's folder
// would lead root's save onto root's files). Both the drive's path and a
// local one; the save, the load and the message that says why.
TEST_F(FileTest, LinksAreFollowedOnlyAsTheKernelProtectionLets) {
  if (::geteuid() != 0) GTEST_SKIP() << "links of other users need root to be made";
  constexpr uid_t kRoot = 0, kUser = 4242, kOther = 4343;
  struct Case {
    const char* what;
    mode_t folderMode;
    uid_t folderOwner, linkOwner, targetOwner;
    const char* refusal;  // a part of the reason; nullptr: followed
  };
  const char* const kShared = "in den alle schreiben";
  const char* const kNotTheirs = "nicht ihm geh";
  const Case cases[] = {
      {"another user's link in a shared sticky folder", 01777, kRoot, kUser, kUser, kShared},
      {"root's own link there", 01777, kRoot, kRoot, kRoot, nullptr},
      {"the folder owner's link there", 01777, kUser, kUser, kUser, nullptr},
      {"a third user's link in a user's shared sticky folder", 01777, kUser, kOther, kOther,
       kShared},
      {"a user's link in the user's folder to root's file", 0755, kUser, kUser, kRoot, kNotTheirs},
      {"a user's link in the user's folder to the user's file", 0755, kUser, kUser, kUser, nullptr},
      {"another user's link in a shared folder without the sticky bit", 0777, kRoot, kOther, kOther,
       nullptr},
  };
  const fs::path folder = stick() / "pub";
  const fs::path target = stick() / "real.ini";
  for (const Case& c : cases) {
    for (const std::string& path :
         {std::string("E:\\pub\\Config1.ini"), CFile::LocalFilePath(folder / "Config1.ini")}) {
      SCOPED_TRACE(std::string(c.what) + ", " + path);
      fs::remove_all(folder);
      fs::create_directory(folder);
      systest::WriteBytes(target, OldContent());
      ASSERT_EQ(::chown(target.c_str(), c.targetOwner, 0), 0);
      fs::create_symlink("../real.ini", folder / "Config1.ini");
      ASSERT_EQ(::lchown((folder / "Config1.ini").c_str(), c.linkOwner, 0), 0);
      ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, 0), 0);
      ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);

      CFile load;
      EXPECT_EQ(load.Open(path.c_str(), CFile::kLoadFlags), c.refusal == nullptr);
      load.Close();
      const std::string why = CFile::LinkRefusal(path.c_str());
      EXPECT_EQ(Save(path.c_str()), c.refusal ? Stop::open : Stop::none);
      EXPECT_TRUE(fs::is_symlink(folder / "Config1.ini"));
      if (c.refusal) {
        EXPECT_EQ(systest::ReadBytes(target), OldContent());
        EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
      } else {
        EXPECT_EQ(systest::ReadBytes(target), kRecord);
        EXPECT_EQ(why, "");
      }
    }
  }
}

// The same as a user who is not root: a link another user planted in a
// shared sticky folder does not lead this user's save onto this user's
// own file, and this user's own link there is followed.
TEST_F(FileTest, AnotherUsersLinkInASharedFolderDoesNotRedirectAUsersSave) {
  if (::geteuid() != 0) GTEST_SKIP() << "links of other users need root to be made";
  constexpr uid_t kUser = 4242, kOther = 4343;
  const fs::path folder = stick() / "pub";
  fs::create_directory(folder);
  ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
  ASSERT_EQ(::chmod(outside().c_str(), 0755), 0);
  ASSERT_EQ(::chown(stick().c_str(), kUser, 0), 0);  // the user's own stick
  const fs::path mine = stick() / "bashrc";
  systest::WriteBytes(mine, OldContent());
  ASSERT_EQ(::chown(mine.c_str(), kUser, 0), 0);
  for (const auto& [slot, owner] :
       {std::pair<const char*, uid_t>{"Config1.ini", kOther}, {"Config2.ini", kUser}}) {
    fs::create_symlink("../bashrc", folder / slot);
    ASSERT_EQ(::lchown((folder / slot).c_str(), owner, 0), 0);
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setresgid(kUser, kUser, kUser) != 0 || ::setresuid(kUser, kUser, kUser) != 0) {
      ::_exit(9);
    }
    for (const std::string& path :
         {std::string("E:\\pub\\Config1.ini"), CFile::LocalFilePath(folder / "Config1.ini")}) {
      if (Save(path.c_str()) != Stop::open) ::_exit(1);
      if (systest::ReadBytes(mine) != OldContent()) ::_exit(2);
    }
    if (Save(CFile::LocalFilePath(folder / "Config2.ini").c_str()) != Stop::none) ::_exit(3);
    ::_exit(systest::ReadBytes(mine) == kRecord ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: another's link followed, 2: the file changed, 3/4: the own link not followed";
}

// A mount inside the stick is another volume: a slot file that links into
// it is neither written nor read, by the drive's path or a local one. A
// tmpfs mounted in a mount namespace of a child process.
TEST_F(FileTest, LinkIntoAMountInsideTheStickIsNotFollowed) {
  const fs::path inner = stick() / "inner";
  fs::create_directory(inner);
  const int status = systest::InMountNamespace([&] {
    if (::mount("inner", inner.c_str(), "tmpfs", 0, "size=64k") != 0) return systest::kNoNamespace;
    systest::WriteBytes(inner / "Config1.ini", OldContent());
    fs::create_symlink("inner/Config1.ini", slot());
    for (const std::string& path : {std::string("E:\\Config1.ini"), CFile::LocalFilePath(slot())}) {
      if (Save(path.c_str()) != Stop::open) return 1;
      CFile load;
      if (load.Open(path.c_str(), CFile::kLoadFlags)) return 2;
      if (CFile::LinkRefusal(path.c_str()).find("Datenträger weg") == std::string::npos) return 3;
    }
    return systest::ReadBytes(inner / "Config1.ini") == OldContent() ? 0 : 4;
  });
  if (status == systest::kNoNamespace) GTEST_SKIP() << "no user and mount namespaces here";
  EXPECT_EQ(status, 0)
      << "1: saved, 2: loaded, 3: no reason given, 4: the file in the mount changed";
}

// Another user swaps the slot's folder for a link to a folder of theirs
// while saves run: no save may land outside the stick.
TEST_F(FileTest, FolderSwappedForALinkMidSaveCannotRedirectIt) {
  const fs::path target = outside() / "elsewhere";
  fs::create_directory(target);
  fs::create_directory(stick() / "shared");
  fs::create_directory_symlink(target, stick() / "link");
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const std::string a = (stick() / "shared").string(), b = (stick() / "link").string();
    while (!stop) {
      ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
      std::this_thread::yield();
    }
  });
  // Until some saves went through the swaps, refused ones aside.
  int saved = 0;
  for (int i = 0; i < 4000 && saved < 50; ++i) {
    saved += Save("E:\\shared\\Config1.ini") == Stop::none;
  }
  stop = true;
  swapper.join();
  EXPECT_TRUE(systest::ListFolder(target).empty()) << "saves redirected";
  EXPECT_GT(saved, 0);
}

// Leftovers of killed saves: nothing that is not a regular file is
// opened, let alone removed, and no link is followed.
TEST_F(FileTest, LeftoverCleanupTouchesOnlyRegularFilesOfItsOwn) {
  systest::WriteBytes(stick() / ".ravik1-save-Left01", kRecord);
  systest::WriteBytes(outside() / "victim", kRecord);
  fs::create_symlink(outside() / "victim", stick() / ".ravik1-save-Lnk001");
  ASSERT_EQ(::mkfifo((stick() / ".ravik1-save-fifo01").c_str(), 0644), 0);
  fs::create_directory(stick() / ".ravik1-save-Dir001");
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, stick().c_str(), IN_OPEN), 0);
  ::alarm(10);  // opening the FIFO for writing would hang
  ASSERT_EQ(Save("E:\\Config1.ini"), Stop::none);
  ::alarm(0);
  std::set<std::string> opened;
  alignas(inotify_event) char events[8192];
  for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
    for (char* p = events; p < events + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      if (event->len > 0) opened.insert(event->name);
      p += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  EXPECT_EQ(opened.count(".ravik1-save-fifo01"), 0u);
  EXPECT_EQ(systest::ReadBytes(outside() / "victim"), kRecord);
  EXPECT_EQ(systest::ListFolder(stick()),
            (std::set<std::string>{"Config1.ini", ".ravik1-save-Lnk001", ".ravik1-save-fifo01",
                                   ".ravik1-save-Dir001"}));
}

// The cleanup takes only the names a save makes, at the sizes a save
// leaves (empty, or the record), on every file system: a person's file
// that merely looks alike stays. FAT's short name for a lost long name
// ("RAVIK1~1") proves nothing, as a person may name a file so.
TEST_F(FileTest, LeftoverCleanupLeavesAPersonsFilesAlone) {
  struct Kept {
    const char* name;
    std::string bytes;
  };
  const Kept kept[] = {
      {"RAVIK1~1", "four"},
      {"RAVIK1~2", kRecord},
      {"ravik1~2", "thirteen byte"},
      {".ravik1-save-ab", kRecord},       // cut short
      {".ravik1-save-abc1234", kRecord},  // one letter too many
      {".ravik1-save-ab-d12", kRecord},
      {".RAVIK1-SAVE-abcd12", kRecord},
      {".ravik1-save-Four00", "four"},
      {".ravik1-save-Page00", std::string(4096, 'p')},
      {".ravik1-save-Rec20x", kRecord + "x"},
  };
  const char* const ours[] = {".ravik1-save-Ab12Cd", ".ravik1-save-000000"};
  for (const unsigned long magic :
       {0UL, static_cast<unsigned long>(MSDOS_SUPER_MAGIC), 0x2011BAB0UL}) {
    SCOPED_TRACE(magic);
    fs::remove_all(stick());
    fs::create_directory(stick());
    std::set<std::string> expected{"Config1.ini"};
    for (const Kept& k : kept) {
      systest::WriteBytes(stick() / k.name, k.bytes);
      expected.insert(k.name);
    }
    systest::WriteBytes(stick() / ours[0], kRecord);
    systest::WriteBytes(stick() / ours[1], "");
    const ScopedFileSystemMagic fileSystem(magic);
    ASSERT_EQ(Save("E:\\Config1.ini"), Stop::none);
    EXPECT_EQ(systest::ListFolder(stick()), expected);
    for (const Kept& k : kept) EXPECT_EQ(systest::ReadBytes(stick() / k.name), k.bytes) << k.name;
  }
}

// Another save's cleanup falling into the instants a temporary file is
// most exposed, as the next save of another process would: between its
// creation and its lock, and between its close and its rename. Neither
// save fails, and no file is left over.
TEST_F(FileTest, CleanupOfAnotherSaveCannotTakeATemporaryFile) {
  struct Case {
    const char* what;
    unsigned long magic;
    std::string old;
    SysCall after;
  };
  const Case cases[] = {
      {"created, not yet locked", 0, OldContent(), SysCall::create},
      {"closed, not yet renamed", 0, OldContent(), SysCall::close},
      {"FAT, shorter slot swapped: created", MSDOS_SUPER_MAGIC, "short", SysCall::create},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(stick());
    fs::create_directory(stick());
    systest::WriteBytes(slot(), c.old);
    const ScopedFileSystemMagic fileSystem(c.magic);
    Stop other = Stop::open;
    CFileException raised;
    Stop stop;
    {
      const platform::seam::ScopedAfterCall cleanup(c.after,
                                                    [&] { other = Save("E:\\Config2.ini"); });
      stop = Save("E:\\Config1.ini", &raised);
    }
    EXPECT_EQ(stop, Stop::none) << raised.what();
    EXPECT_EQ(other, Stop::none);
    EXPECT_EQ(systest::ReadBytes(slot()), kRecord);
    EXPECT_EQ(systest::ListFolder(stick()), (std::set<std::string>{"Config1.ini", "Config2.ini"}));
  }
}

// Three programs saving into one folder at once, as the window and two
// runs of ravik1-slot may: none fails another.
TEST_F(FileTest, ConcurrentSavesIntoOneFolderNeverFailEachOther) {
  constexpr int kProcesses = 3;
  constexpr int kSaves = 200;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::string path = "E:\\Config" + std::to_string(p + 1) + ".ini";
      int failed = 0;
      for (int i = 0; i < kSaves; ++i) failed += Save(path.c_str()) != Stop::none;
      ::_exit(std::min(failed, 255));
    }
    children.push_back(child);
  }
  int failed = 0;
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    failed += WEXITSTATUS(status);
  }
  EXPECT_EQ(failed, 0) << "of " << kProcesses * kSaves << " saves";
  EXPECT_EQ(systest::ListFolder(stick()),
            (std::set<std::string>{"Config1.ini", "Config2.ini", "Config3.ini"}));
}

// A replaced file keeps its permission bits, never the bits that would
// run it as its owner: the new content is not the old file's.
TEST_F(FileTest, ReplacedFileKeepsOnlyItsPermissionBits) {
  for (const auto& [before, after] :
       {std::pair<mode_t, mode_t>{0640, 0640}, {06755, 0755}, {01777, 0777}}) {
    SCOPED_TRACE(before);
    systest::WriteBytes(slot(), OldContent());
    ASSERT_EQ(::chmod(slot().c_str(), before), 0);
    ASSERT_EQ(Save("E:\\Config1.ini"), Stop::none);
    EXPECT_EQ(ModeOf(slot()), after);
  }
}

// On a full medium the slot is rewritten in place only when it has no
// other name: a hard link would carry the change to another file.
TEST_F(FileTest, FullMediumLeavesAHardLinkedSlotFileAlone) {
  const std::string other(5000, 'x');
  systest::WriteBytes(stick() / "other", other);
  fs::create_hard_link(stick() / "other", slot());
  const ScopedFault full(SysCall::create, ENOSPC);
  CFileException raised;
  EXPECT_EQ(Save("E:\\Config1.ini", &raised), Stop::close);
  EXPECT_EQ(raised.m_cause, CFileException::diskFull);
  EXPECT_FALSE(raised.m_replaced);
  EXPECT_EQ(systest::ReadBytes(stick() / "other"), other);
}

// A stick that keeps other bytes than it was given fails the save, on
// every way a save takes.
// Any byte of the record that reads back wrong counts, the last as much
// as the first.
TEST_F(FileTest, ReadBackThatDiffersFailsTheSave) {
  for (const unsigned long magic : {0UL, static_cast<unsigned long>(MSDOS_SUPER_MAGIC)}) {
    for (const bool old : {true, false}) {
      for (std::size_t at = 0; at < kRecord.size(); ++at) {
        SCOPED_TRACE(std::string(magic ? "FAT" : "this disk") +
                     (old ? ", old file" : ", new file") + ", byte " + std::to_string(at));
        fs::remove(slot());
        if (old) systest::WriteBytes(slot(), OldContent());
        const ScopedFileSystemMagic fileSystem(magic);
        const ScopedCorruptReads garbled(at);
        CFileException raised;
        EXPECT_EQ(Save("E:\\Config1.ini", &raised), Stop::close);
        EXPECT_EQ(raised.m_cause, CFileException::notVerified);
        EXPECT_EQ(raised.m_replaced, old);
        EXPECT_EQ(raised.m_noOldFile, !old);
        // Without an old file, the bad one is not left as if it were saved.
        if (!old) {
          EXPECT_FALSE(fs::exists(slot()));
        }
      }
    }
  }
}

// On FAT and exFAT a rename is not safe against a pulled stick: a slot
// file of a record's length or longer is rewritten where it lies (a longer
// one keeps its length: readers take its first 19 bytes), a shorter one
// swapped for a new file written whole, a new one made directly; no
// temporary file is left.
TEST_F(FileTest, FatRewritesTheSlotFileInPlace) {
  for (const unsigned long magic : {static_cast<unsigned long>(MSDOS_SUPER_MAGIC), 0x2011BAB0UL}) {
    SCOPED_TRACE(magic);
    const ScopedFileSystemMagic fileSystem(magic);
    for (const std::string& old : {std::string(19, 'o'), OldContent(), std::string("short")}) {
      systest::WriteBytes(slot(), old);
      fs::permissions(slot(), fs::perms(0640));
      const ino_t inode = InodeOf(slot());
      ASSERT_EQ(Save("E:\\Config1.ini"), Stop::none);
      const bool longer = old.size() > kRecord.size();
      EXPECT_EQ(systest::ReadBytes(slot()),
                longer ? kRecord + old.substr(kRecord.size()) : kRecord);
      EXPECT_EQ(InodeOf(slot()) == inode, old.size() >= kRecord.size()) << old.size();
      EXPECT_EQ(ModeOf(slot()), 0640u);
      EXPECT_EQ(systest::ListFolder(stick()), std::set<std::string>{"Config1.ini"});
    }
    fs::remove(slot());
    const mode_t previous = ::umask(022);
    ASSERT_EQ(Save("E:\\Config1.ini"), Stop::none);
    ::umask(previous);
    EXPECT_EQ(systest::ReadBytes(slot()), kRecord);
    EXPECT_EQ(ModeOf(slot()), 0644u);
  }
}

// On FAT, a failure before the first byte is written keeps the old file;
// after it, the person is told that the file has changed. A new file that
// fails is taken away again, as is the new file of a swap that fails
// before its rename.
TEST_F(FileTest, FatFailuresSayWhatIsOnTheStick) {
  const ScopedFileSystemMagic fat(MSDOS_SUPER_MAGIC);
  const std::string record(19, 'o');
  struct Case {
    const char* what;
    std::string old;  // empty: no slot file before
    SysCall call;
    int error;
    int skip;
    Stop stop;
    bool replaced;
  };
  const Case cases[] = {
      {"old file will not open", record, SysCall::open, EROFS, 0, Stop::open, false},
      {"nothing written", record, SysCall::write, EIO, 0, Stop::close, false},
      {"flush fails", record, SysCall::fsync, EIO, 0, Stop::close, true},
      {"no room for a new file", "", SysCall::create, ENOSPC, 0, Stop::open, false},
      {"new file not written", "", SysCall::write, ENOSPC, 0, Stop::write, false},
      {"new file not flushed", "", SysCall::fsync, EIO, 0, Stop::close, false},
      {"folder not flushed", "", SysCall::fsync, EROFS, 1, Stop::close, false},
      {"swap: new file not written", "short", SysCall::write, EIO, 0, Stop::close, false},
      {"swap: rename fails", "short", SysCall::rename, EIO, 0, Stop::close, false},
      {"swap: not flushed after the rename", "short", SysCall::fsync, EIO, 2, Stop::close, true},
      {"longer: nothing written", OldContent(), SysCall::write, EIO, 0, Stop::close, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(stick());
    fs::create_directory(stick());
    if (!c.old.empty()) systest::WriteBytes(slot(), c.old);
    CFileException raised;
    {
      const ScopedFault fault(c.call, c.error, c.skip);
      EXPECT_EQ(Save("E:\\Config1.ini", &raised), c.stop);
    }
    const std::set<std::string> listing = systest::ListFolder(stick());
    if (c.stop == Stop::open) {
      EXPECT_EQ(listing.size(), c.old.empty() ? 0u : 1u);
      continue;
    }
    EXPECT_EQ(raised.m_cause, CFileException::CauseOfError(c.error));
    EXPECT_EQ(raised.m_replaced, c.replaced);
    EXPECT_EQ(raised.m_noOldFile, c.old.empty());
    if (!c.old.empty() && !c.replaced) {
      EXPECT_EQ(systest::ReadBytes(slot()), c.old);
    }
    if (c.replaced) {
      EXPECT_EQ(systest::ReadBytes(slot()), kRecord);
    }
    EXPECT_EQ(listing,
              c.old.empty() ? std::set<std::string>{} : std::set<std::string>{"Config1.ini"});
  }
}

}  // namespace
