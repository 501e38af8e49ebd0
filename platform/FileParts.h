// What CFile (File.cpp) asks of a platform: a file opened for loading, a
// save that replaces a file whole, and the platform's error numbers with
// the causes they mean (CFileException::CauseOfError). linux/FileParts.cpp
// and win32/FileParts.cpp fill it in; CFile itself, its checks and the
// exceptions it raises, are written once over it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace platform::sys {

// A system error number as the platform gives it: an errno, or a Windows
// error code. 0 means no error.
#ifdef _WIN32
using OsError = unsigned long;
#else
using OsError = int;
#endif

// The platform's numbers for what CFile refuses before asking the system.
struct FileRefusals {
  OsError busy;           // the CFile already holds a file
  OsError badArgument;    // no path, or flags other than a save's or a load's
  OsError notOpen;        // Read or Write on a CFile that holds no file
  OsError notForWriting;  // Write on a file opened for loading
};
extern const FileRefusals kFileRefusals;

// A regular file on the volume its path names, open for reading.
class FileReader {
 public:
  virtual ~FileReader() = default;  // closes without a word
  // One read of up to count bytes into buffer; *moved is 0 only at the
  // end of the file. An interrupted read is retried.
  virtual OsError Read(void* buffer, std::size_t count, std::size_t* moved) = 0;
  virtual OsError Close() = 0;
};

// A save: the new content replaces the old file whole when it is
// committed, and the old file stays as it was on any failure before.
class FileSaver {
 public:
  virtual ~FileSaver() = default;  // abandons what was not committed

  // Whether there was a file to replace.
  virtual bool Replaces() const = 0;
  // Takes count more bytes of the new content. After a failure the save
  // is abandoned.
  virtual OsError Write(const void* buffer, std::size_t count) = 0;

  struct Outcome {
    OsError error = 0;         // 0 when the new content stands and lasts
    bool replaced = false;     // the old file is gone or changed even though the save failed
    bool notVerified = false;  // read back, the medium held other bytes than were written
  };
  // Puts the new content in the old file's place, makes it last and reads
  // it back.
  virtual Outcome Commit() = 0;
};

// path is in Windows form and UTF-8. Both return 0 and set *file, or the
// error that kept the file from opening.
OsError OpenForLoad(const char* path, std::unique_ptr<FileReader>* file);
OsError OpenForSave(const char* path, std::unique_ptr<FileSaver>* file);
// Removes the file path names and makes the removal last; 0 or the error.
// A folder never goes; on Linux only a regular file does (a link, a FIFO
// or a device node of that name stays).
OsError RemoveFile(const char* path);

// The path the three above take for a file of this machine named by its
// own absolute path (UTF-8) rather than by a drive letter: a file in any
// folder on any mounted file system, whose links and device are judged by
// the mount that holds it.
std::string LocalFilePath(const std::string& localPath);

// Why an open or removal of path stopped at a link.
enum class RefusedLink {
  none,          // no link stopped it
  offVolume,     // the link leads off the volume
  sharedFolder,  // another user's link in a world-writable sticky folder
  notOwners,     // another user's link to what that user does not own
};
RefusedLink LinkRefusedAt(const char* path);

}  // namespace platform::sys
