// Replacing a slot file so that no failure and no pulled stick can lose
// it. How depends on the file system, because a rename is atomic and
// ordered only where the file system journals it:
//
// - FAT and exFAT (and file systems in user space, whose drivers are for
//   such media): an existing file is rewritten where it lies, one write of
//   the new bytes from its start; a longer one keeps its length (readers
//   take a slot's first bytes), since a cut changes the entry and the
//   cluster tables in one flush. A new file is created and written.
//   Either way the bytes and the cluster tables reach the medium (a flush
//   of the folder) before the file's own flush writes its directory
//   entry; a record lies in one sector, which the medium writes whole. An
//   old file shorter than the record cannot take it in one sector: the new
//   file is written whole beside it and renamed over it while the old
//   file is held open, so that its clusters are freed only once the new
//   entry is on the medium. Their drivers write a renamed file's
//   directory entry late and split a rename over several sectors, so a
//   temporary file would leave moments in which the stick holds neither
//   the old record nor the new one.
// - Elsewhere: the new content goes to a temporary file beside the old
//   one, reaches the medium, is renamed over the old file, and the folder
//   is flushed. A full medium has no room for the temporary file; an
//   existing file is then rewritten in place.
//
// When the save returns, the bytes have been read back from the medium
// past the page cache. Everything happens relative to the folder opened
// once on the chosen volume (VolumeFolder.h).
#pragma once

#include <cstddef>
#include <string>

#include "platform/FileParts.h"
#include "platform/linux/VolumeFolder.h"

namespace platform::sys {

class SafeReplace final : public FileSaver {
 public:
  SafeReplace() = default;
  // Abandons a replacement that was not committed.
  ~SafeReplace() override { Abandon(); }
  SafeReplace(const SafeReplace&) = delete;
  SafeReplace& operator=(const SafeReplace&) = delete;

  // Checks that target, a path under root (the volume's mount point), may
  // be replaced: its folder exists, an existing target is a regular file
  // that may be written. Then opens what the save writes to: the old file,
  // the new file, or a temporary file with the old file's permission bits
  // and owner (a new file gets what the umask leaves of 0666). Temporary
  // files that an interrupted save left in the folder are removed first.
  // Nothing changes on the medium when a check fails. Returns 0 or an
  // errno.
  int Begin(const std::string& root, const std::string& target);

  bool Replaces() const override { return m_old.exists; }
  // 0 or an errno.
  OsError Write(const void* buffer, std::size_t count) override;
  Outcome Commit() override;

  // Undoes what the save has made (a temporary file, a new file); an old
  // file is not touched. Never fails.
  void Abandon() noexcept;

 private:
  enum class Way { replace, inPlace, create };

  int OpenForRewrite();
  Outcome RewriteInPlace(int whyNotReplaced);
  Outcome SwapInNewFile();
  Outcome Verify(bool replaced);

  Way m_way = Way::replace;
  VolumeFile m_file;
  struct OldFile {
    bool exists = false;
    struct stat info {};
  } m_old;
  UniqueFd m_fd;           // the temporary, new or old file being written
  std::string m_temp;      // the temporary file's name in the folder
  bool m_created = false;  // m_file.name was made by this save
  bool m_fellBack = false;
  bool m_keptLength = false;  // a longer old file was left at its length
  std::string m_content;      // every byte written so far
};

}  // namespace platform::sys
