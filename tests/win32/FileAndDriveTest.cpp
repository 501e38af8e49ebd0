// The Win32 file and drive services: the safe replace of a save, its way
// per file system (the seam's, Win32Seams.h; the files are real ones in
// Wine's C:), its read-back, the links and extra names it must not write
// through, the share modes of the two open flags, and the drive queries
// the drive box uses.
#define RAVIK_WIN32_BESIDE_LAYER
#include "platform/win32/Win32.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/Drives.h"
#include "platform/File.h"
#include "platform/testing/Faults.h"
#include "platform/testing/win32/Win32Seams.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;
using Lines = std::vector<std::string>;
using platform::seam::ScopedCallLog;
using platform::seam::ScopedFault;
using platform::seam::ScopedFileSystem;
using platform::seam::SysCall;

const Bytes kNew(19, 'n');

fs::path NewFolder(const fs::path& parent) {
  const fs::path folder = parent / ("ravik-file-" + std::to_string(std::random_device{}()));
  fs::create_directories(folder);
  return folder;
}

// Under Wine, the host's name of a Windows path; empty on Windows.
std::wstring HostName(const fs::path& path) {
  using UnixName = char*(__cdecl*)(const wchar_t*);
  const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* name = unixName ? unixName(path.c_str()) : nullptr;
  if (name == nullptr) return {};
  const std::wstring wide = fs::path(name).wstring();
  HeapFree(GetProcessHeap(), 0, name);
  return wide;
}

// Runs a program of the host (Wine starts those too) and waits until done
// holds: Wine does not wait for a host program's end.
bool RunOnHost(const wchar_t* program, std::wstring commandLine,
               const std::function<bool()>& done) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  for (int tries = 0; tries < 200; ++tries) {
    if (done()) return true;
    Sleep(50);
  }
  return false;
}

bool Exists(const fs::path& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A symbolic link at link to target. Wine's CreateSymbolicLinkW reports
// success and makes nothing; there the host's ln makes a Unix link, which
// Wine follows as Windows follows a symbolic link. False when neither can.
bool MakeLink(const fs::path& link, const fs::path& target) {
  if (CreateSymbolicLinkW(link.c_str(), target.c_str(), 0) && Exists(link)) return true;
  const std::wstring hostLink = HostName(link), hostTarget = HostName(target);
  if (hostLink.empty() || hostTarget.empty()) return false;
  return RunOnHost(L"Z:\\bin\\ln", L"/bin/ln -s \"" + hostTarget + L"\" \"" + hostLink + L"\"",
                   [&] { return Exists(link); });
}

// Removes folders holding such links. Wine keeps a folder whose Unix
// link it deleted until the process ends, so the host removes them.
void RemoveWithLinks(const std::vector<fs::path>& folders) {
  std::wstring command = L"/bin/rm -rf";
  for (const fs::path& folder : folders) {
    const std::wstring host = HostName(folder);
    if (!host.empty()) command += L" \"" + host + L"\"";
  }
  if (!RunOnHost(L"Z:\\bin\\rm", command,
                 [&] { return std::none_of(folders.begin(), folders.end(), Exists); })) {
    std::error_code ignored;
    for (const fs::path& folder : folders) fs::remove_all(folder, ignored);
  }
}

class Win32FileTest : public ::testing::Test {
 protected:
  Win32FileTest() : folder(NewFolder(fs::temp_directory_path())), slot(folder / "Config1.ini") {}
  ~Win32FileTest() override {
    std::error_code ignored;
    fs::permissions(slot, fs::perms::owner_all, ignored);
    fs::remove_all(folder, ignored);
  }
  static void Put(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static Bytes Get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  std::string Path() const { return slot.string(); }
  size_t FilesInFolder() const {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }
  // Saves bytes through CFile as a slot save does; the failure, if any.
  std::optional<CFileException> Save(const Bytes& bytes) {
    CFile file;
    CFileException error;
    if (!file.Open(Path().c_str(), CFile::kSaveFlags, &error)) return error;
    try {
      file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
      file.Close();
    } catch (const CFileException& failure) {
      return failure;
    }
    return std::nullopt;
  }

  fs::path folder, slot;
};

TEST_F(Win32FileTest, SaveReplacesTheOldFileWholeOnlyAtClose) {
  Put(slot, Bytes(100, 'o'));
  CFile file;
  ASSERT_TRUE(file.Open(Path().c_str(), CFile::kSaveFlags));
  file.Write("new", 3);
  EXPECT_EQ(Get(slot), Bytes(100, 'o')) << "nothing changes before Close";
  file.Close();
  EXPECT_EQ(Get(slot), Bytes({'n', 'e', 'w'}));
  EXPECT_EQ(FilesInFolder(), 1u) << "no temporary file is left";
}

TEST_F(Win32FileTest, FailuresLeaveTheOldFileAndNoTemporaryFile) {
  const Bytes old = {1, 2, 3};
  const struct {
    const char* name;
    platform::seam::SysCall call;
    int error;
    int cause;
  } faults[] = {
      {"I/O error on write", platform::seam::SysCall::write, EIO, CFileException::hardIO},
      {"flush fails", platform::seam::SysCall::fsync, EIO, CFileException::hardIO},
      {"move fails", platform::seam::SysCall::rename, EACCES, CFileException::accessDenied},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.name);
    Put(slot, old);
    platform::seam::ScopedFault armed(fault.call, fault.error);
    const auto failure = Save(Bytes(19, 'n'));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->m_cause, fault.cause);
    EXPECT_EQ(failure->m_strFileName, Path());
    EXPECT_EQ(Get(slot), old);
    EXPECT_EQ(FilesInFolder(), 1u);
  }
  EXPECT_FALSE(Save(Bytes(19, 'n'))) << "the next save works";
}

// A full medium has no room for the temporary file: an existing slot file
// is rewritten in place; without one the save fails and says there was none.
TEST_F(Win32FileTest, FullMediumRewritesAnExistingSlotFileInPlace) {
  Put(slot, Bytes(100, 'o'));
  {
    platform::seam::ScopedFault full(platform::seam::SysCall::write, ENOSPC);
    EXPECT_FALSE(Save(Bytes(19, 'n')));
  }
  EXPECT_EQ(Get(slot), Bytes(19, 'n'));
  EXPECT_EQ(FilesInFolder(), 1u);

  fs::remove(slot);
  platform::seam::ScopedFault full(platform::seam::SysCall::write, ENOSPC);
  const auto failure = Save(Bytes(19, 'n'));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->m_cause, CFileException::diskFull);
  EXPECT_TRUE(failure->m_noOldFile);
  EXPECT_EQ(FilesInFolder(), 0u);
}

// A save ended before its move leaves its temporary file; the next save to
// the folder takes it away, and only the names and sizes a save leaves: a
// person's file that merely looks alike stays.
TEST_F(Win32FileTest, SaveRemovesTemporaryFilesOfInterruptedSaves) {
  Put(folder / ".ravik1-save-1-2.tmp", Bytes(19, 't'));
  Put(folder / ".ravik1-save-30-4.tmp", Bytes());
  const char* const kept[] = {".ravik1-save-notes.tmp", ".ravik1-save-1-2.tmp.tmp",
                              ".ravik1-save--2.tmp", ".ravik1-save-5-6x.tmp"};
  for (const char* name : kept) Put(folder / name, Bytes(19, 'p'));
  Put(folder / ".ravik1-save-7-8.tmp", Bytes(4, 'p'));
  EXPECT_FALSE(Save(Bytes(19, 'n')));
  EXPECT_EQ(Get(slot), Bytes(19, 'n'));
  for (const char* name : kept) EXPECT_EQ(Get(folder / name), Bytes(19, 'p')) << name;
  EXPECT_EQ(Get(folder / ".ravik1-save-7-8.tmp"), Bytes(4, 'p'));
  EXPECT_EQ(FilesInFolder(), 6u);
}

TEST_F(Win32FileTest, AbandonedSaveKeepsTheOldFile) {
  Put(slot, {'o'});
  {
    CFile file;
    ASSERT_TRUE(file.Open(Path().c_str(), CFile::kSaveFlags));
    file.Write("new", 3);
  }
  EXPECT_EQ(Get(slot), Bytes({'o'}));
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(Win32FileTest, SaveOpenFailsForReadOnlyFolderInUseAndBadPaths) {
  Put(slot, {'o'});
  fs::permissions(slot, fs::perms::owner_read);  // the read-only attribute
  CFileException error;
  EXPECT_FALSE(CFile().Open(Path().c_str(), CFile::kSaveFlags, &error));
  EXPECT_EQ(error.m_cause, CFileException::accessDenied);
  fs::permissions(slot, fs::perms::owner_all);

  {
    // Another program holds the file: the save shares it with nobody.
    const HANDLE other = CreateFileW(slot.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(CFile().Open(Path().c_str(), CFile::kSaveFlags, &error));
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
    CloseHandle(other);
  }

  fs::create_directories(folder / "Config2.ini");
  EXPECT_FALSE(CFile().Open((folder / "Config2.ini").string().c_str(), CFile::kSaveFlags, &error));
  const std::string tooLong = (folder / std::string(260, 'x')).string();
  EXPECT_FALSE(CFile().Open(tooLong.c_str(), CFile::kSaveFlags, &error));
  EXPECT_EQ(error.m_cause, CFileException::badPath);
  EXPECT_FALSE(CFile().Open((folder / "missing" / "Config1.ini").string().c_str(),
                            CFile::kSaveFlags, &error));
  EXPECT_EQ(Get(slot), Bytes({'o'}));
}

TEST_F(Win32FileTest, LoadReadsTheFirstBytesAndDeniesWriters) {
  Put(slot, Bytes(20, 'r'));
  CFile file;
  ASSERT_TRUE(file.Open(Path().c_str(), CFile::kLoadFlags));
  char buffer[19];
  EXPECT_EQ(file.Read(buffer, 19), 19u);
  // Others may read the file meanwhile, but not write it.
  const HANDLE reader = CreateFileW(slot.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
  const HANDLE writer = CreateFileW(slot.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  EXPECT_EQ(file.Read(buffer, 19), 1u) << "fewer bytes only at the end";
  file.Close();

  CFileException error;
  EXPECT_FALSE(CFile().Open((folder / "Config3.ini").string().c_str(), CFile::kLoadFlags, &error));
  EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
}

// Remove takes a file away; a folder, a missing file and one another
// program holds open without sharing its removal stay, each with its cause.
TEST_F(Win32FileTest, RemoveTakesFilesOnly) {
  Put(slot, Bytes(19, 'r'));
  CFile::Remove(Path().c_str());
  EXPECT_FALSE(fs::exists(slot));

  Put(slot, Bytes(19, 'r'));
  fs::create_directory(folder / "Config2.ini");
  const HANDLE holder =
      CreateFileW(slot.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const struct {
    fs::path path;
    int cause;
  } cases[] = {{folder / "Config2.ini", CFileException::accessDenied},
               {folder / "Config3.ini", CFileException::fileNotFound},
               {slot, CFileException::sharingViolation}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    try {
      CFile::Remove(c.path.string().c_str());
      ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
      EXPECT_EQ(e.m_cause, c.cause);
    }
  }
  CloseHandle(holder);
  EXPECT_TRUE(fs::exists(slot));
  EXPECT_TRUE(fs::is_directory(folder / "Config2.ini"));
}

// The calls each way makes, in order: FAT and exFAT rewrite an existing
// slot where it lies (cut only when it was longer) or create it, and never
// make a temporary file; other file systems, and a slot with a second name,
// go through a temporary file and a move. Every way ends reading the slot
// back past the cache.
TEST_F(Win32FileTest, TheWayFollowsTheVolumesFileSystem) {
  const Lines readBack = {"open-uncached", "read", "read"};
  const struct {
    const char* fileSystem;
    std::optional<Bytes> old;
    bool secondName;
    Lines calls;
  } cases[] = {
      {"FAT32", Bytes(19, 'o'), false, {"volume", "open-write", "write 19", "flush", "close"}},
      {"FAT",
       Bytes(300, 'o'),
       false,
       {"volume", "open-write", "write 19", "set-end", "flush", "close"}},
      {"exFAT", Bytes(5, 'o'), false, {"volume", "open-write", "write 19", "flush", "close"}},
      {"exFAT", std::nullopt, false, {"volume", "create", "write 19", "flush", "close"}},
      {"NTFS",
       Bytes(300, 'o'),
       false,
       {"volume", "open-write", "create", "write 19", "flush", "close", "replace"}},
      {"ReFS", std::nullopt, false, {"volume", "create", "write 19", "flush", "close", "replace"}},
      {"FAT32",
       Bytes(19, 'o'),
       true,
       {"volume", "open-write", "create", "write 19", "flush", "close", "replace"}},
  };
  const fs::path otherName = folder / "other.ini";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fileSystem) +
                 (c.old ? " over " + std::to_string(c.old->size()) : std::string(" new")) +
                 (c.secondName ? " with a second name" : ""));
    fs::remove(slot);
    fs::remove(otherName);
    if (c.old) Put(slot, *c.old);
    if (c.secondName) {
      ASSERT_TRUE(CreateHardLinkW(otherName.c_str(), slot.c_str(), nullptr));
    }
    const ScopedFileSystem fileSystem(fs::path(c.fileSystem).wstring());
    const ScopedCallLog log;
    EXPECT_FALSE(Save(kNew));
    Lines expected = c.calls;
    expected.insert(expected.end(), readBack.begin(), readBack.end());
    EXPECT_EQ(log.Lines(), expected);
    EXPECT_EQ(Get(slot), kNew);
    if (c.secondName) {
      EXPECT_EQ(Get(otherName), *c.old) << "the other name keeps the old record";
    }
    EXPECT_EQ(FilesInFolder(), c.secondName ? 2u : 1u) << "no temporary file is left";
  }
}

// A save that the medium does not keep is no success. Read back, the bytes
// differ (a stick that drops writes, or garbles them) or cannot be read:
// the save fails with the slot named changed, whichever way it took.
TEST_F(Win32FileTest, ReadBackThatFailsOrDiffersFailsTheSave) {
  for (const wchar_t* name : {L"FAT32", L"NTFS"}) {
    SCOPED_TRACE(fs::path(name).string());
    const ScopedFileSystem fileSystem(name);
    Put(slot, Bytes(19, 'o'));
    std::optional<CFileException> failure;
    for (const bool lostWrites : {true, false}) {
      {
        std::optional<platform::seam::ScopedLostWrites> lost;
        std::optional<platform::seam::ScopedCorruptReads> garbled;
        if (lostWrites) {
          lost.emplace();
        } else {
          garbled.emplace();
        }
        failure = Save(kNew);
      }
      ASSERT_TRUE(failure);
      EXPECT_EQ(failure->m_cause, CFileException::notVerified);
      EXPECT_TRUE(failure->m_replaced);
      EXPECT_FALSE(failure->m_noOldFile);
      EXPECT_THAT(failure->Reason(), testing::HasSubstr("stimmen nicht"));
      EXPECT_EQ(FilesInFolder(), 1u);
    }

    {
      const ScopedFault broken(SysCall::read, EIO);
      failure = Save(kNew);
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->m_cause, CFileException::hardIO);
    EXPECT_TRUE(failure->m_replaced);
    EXPECT_EQ(Get(slot), kNew);
    EXPECT_FALSE(Save(kNew)) << "the next save works";
  }
}

// A locked stick is named as such, wherever the save meets it: the open
// of an old slot, the temporary file, or the new slot FAT creates at Close
// (which then leaves no file behind).
TEST_F(Win32FileTest, WriteProtectedMediumIsNamed) {
  EXPECT_EQ(CFileException::CauseOfError(ERROR_WRITE_PROTECT), CFileException::readOnlyMedium);
  const struct {
    const wchar_t* fileSystem;
    bool old;
    SysCall call;
    bool atOpen;
  } cases[] = {
      {L"FAT32", true, SysCall::open, true},
      {L"NTFS", true, SysCall::create, true},
      {L"NTFS", false, SysCall::create, true},
      {L"FAT32", false, SysCall::create, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fs::path(c.fileSystem).string() + (c.old ? " over a slot" : " new"));
    fs::remove(slot);
    if (c.old) Put(slot, Bytes(19, 'o'));
    const ScopedFileSystem fileSystem(c.fileSystem);
    const ScopedFault locked(c.call, EROFS);
    CFile file;
    CFileException error;
    const bool opened = file.Open(slot.string().c_str(), CFile::kSaveFlags, &error);
    EXPECT_EQ(opened, !c.atOpen);
    if (opened) {
      file.Write(kNew.data(), static_cast<UINT>(kNew.size()));
      try {
        file.Close();
        ADD_FAILURE() << "the save succeeded";
      } catch (const CFileException& failure) {
        error = failure;
        EXPECT_FALSE(failure.m_replaced);
        EXPECT_EQ(failure.m_noOldFile, !c.old);
      }
    }
    EXPECT_EQ(error.m_cause, CFileException::readOnlyMedium);
    EXPECT_STREQ(error.Reason(), "Der Datenträger ist schreibgeschützt.");
    EXPECT_EQ(FilesInFolder(), c.old ? 1u : 0u);
    if (c.old) {
      EXPECT_EQ(Get(slot), Bytes(19, 'o'));
    }
  }
}

// A slot file that is a link is followed only to a file on the same
// volume: a link off it, or a folder that leads off it, is refused at
// Open, for saving and for loading, and the file it leads to stays as it
// was. A leftover's name on a link does not make the cleanup delete what
// it leads to.
TEST_F(Win32FileTest, LinksAreFollowedOnlyOnTheSameVolume) {
  // Wine's Z: is the host's root, another volume than C:.
  std::error_code ec;
  if (!fs::is_directory("Z:\\tmp", ec)) GTEST_SKIP() << "no second volume here";
  const fs::path elsewhere = NewFolder("Z:\\tmp");
  const fs::path outside = elsewhere / "precious.txt";
  const Bytes precious(4000, 'p');
  Put(outside, precious);
  const fs::path sameVolume = NewFolder(folder);
  const fs::path inside = sameVolume / "target.ini";
  Put(inside, Bytes(19, 'o'));
  const fs::path second = folder / "Config2.ini";
  const fs::path leftover = folder / ".ravik1-save-1-2.tmp";
  const struct Removal {
    std::vector<fs::path> folders;
    ~Removal() { RemoveWithLinks(folders); }
  } removal{{folder, elsewhere}};
  const fs::path linkedFolder = folder / "sub";
  if (!MakeLink(slot, outside) || !MakeLink(second, inside) || !MakeLink(leftover, outside) ||
      !MakeLink(linkedFolder, elsewhere)) {
    GTEST_SKIP() << "no symbolic links here";
  }

  for (const wchar_t* name : {L"FAT32", L"NTFS"}) {
    SCOPED_TRACE(fs::path(name).string());
    const ScopedFileSystem fileSystem(name);
    const auto refused = Save(kNew);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->m_cause, CFileException::accessDenied);
    EXPECT_FALSE(CFile().Open(slot.string().c_str(), CFile::kLoadFlags));
    EXPECT_EQ(Get(outside), precious);
    // A folder that leads off the volume takes no new slot either.
    EXPECT_FALSE(CFile().Open((linkedFolder / "Config3.ini").string().c_str(), CFile::kSaveFlags));
    EXPECT_FALSE(Exists(elsewhere / "Config3.ini"));

    CFile file;
    ASSERT_TRUE(file.Open(second.string().c_str(), CFile::kSaveFlags));
    file.Write(kNew.data(), static_cast<UINT>(kNew.size()));
    file.Close();
    EXPECT_EQ(Get(inside), kNew) << "the link leads to the saved file";
    EXPECT_TRUE(CFile().Open(second.string().c_str(), CFile::kLoadFlags));
    fs::resize_file(inside, 0);
  }
  EXPECT_EQ(Get(outside), precious);
  EXPECT_TRUE(Exists(slot) && Exists(second)) << "the links are still there";

  // Nor is anything removed through a folder that leads off the volume.
  EXPECT_THROW(CFile::Remove((linkedFolder / "precious.txt").string().c_str()), CFileException);
  EXPECT_EQ(Get(outside), precious);
  // A link that leads off it goes itself (Windows) or is refused (Wine,
  // whose handle is the file it leads to); what it leads to stays.
  try {
    CFile::Remove(slot.string().c_str());
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_lOsError, ERROR_NOT_SAME_DEVICE);
  }
  EXPECT_EQ(Get(outside), precious);
}

// A save holds its folder: it cannot be renamed, and so not swapped for a
// link elsewhere, between Open and Close; afterwards it can.
TEST_F(Win32FileTest, SaveHoldsItsFolderInPlace) {
  const fs::path sub = folder / "stick", moved = folder / "moved";
  for (const wchar_t* name : {L"FAT32", L"NTFS"}) {
    SCOPED_TRACE(fs::path(name).string());
    fs::create_directories(sub);
    Put(sub / "Config1.ini", Bytes(19, 'o'));
    const ScopedFileSystem fileSystem(name);
    CFile file;
    ASSERT_TRUE(file.Open((sub / "Config1.ini").string().c_str(), CFile::kSaveFlags));
    EXPECT_FALSE(MoveFileExW(sub.c_str(), moved.c_str(), 0));
    file.Write(kNew.data(), static_cast<UINT>(kNew.size()));
    file.Close();
    EXPECT_EQ(Get(sub / "Config1.ini"), kNew);
    EXPECT_TRUE(MoveFileExW(sub.c_str(), moved.c_str(), 0));
    fs::remove_all(moved);
  }
}

// A full medium rewrites an old slot in place only when it has no other
// name: writing through a second name would change another file.
TEST_F(Win32FileTest, FullMediumDoesNotRewriteAFileWithASecondName) {
  const fs::path otherName = folder / "other.txt";
  Put(slot, Bytes(300, 'o'));
  ASSERT_TRUE(CreateHardLinkW(otherName.c_str(), slot.c_str(), nullptr));
  const ScopedFileSystem fileSystem(L"NTFS");
  const ScopedFault full(SysCall::write, ENOSPC);
  const auto failure = Save(kNew);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->m_cause, CFileException::diskFull);
  EXPECT_FALSE(failure->m_replaced);
  EXPECT_EQ(Get(slot), Bytes(300, 'o'));
  EXPECT_EQ(Get(otherName), Bytes(300, 'o'));
  EXPECT_EQ(FilesInFolder(), 2u);
}

TEST(Win32DriveTest, RootsAreALetterAndAColon) {
  EXPECT_EQ(GetDriveTypeA("C:"), DRIVE_FIXED);
  for (const char* root : {"C", "C:\\", "1:", "", "CC:"}) {
    EXPECT_EQ(GetDriveTypeA(root), DRIVE_NO_ROOT_DIR) << root;
    EXPECT_EQ(QueryVolumeLabel(root), "") << root;
  }
  EXPECT_EQ(QueryMountPoint("C:"), "C:\\");
}

}  // namespace
