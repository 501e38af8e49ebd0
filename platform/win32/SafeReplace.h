// Replacing a slot file so that a save either stands on the medium, read
// back from it, or leaves the old file; and so that no byte is written off
// the volume the path names, wherever a link in it leads.
//
// The way depends on the volume's file system. FAT and exFAT record a
// move in several places the medium may write in any order, so a stick
// pulled just after one can hold neither file whole; there an existing
// file is rewritten where it lies, in one write into its first sector,
// and a new one is created, written and flushed. Elsewhere the new content
// goes to a temporary file in the same folder, is flushed, and only then
// moved over the old file with write-through; any failure up to the move
// leaves the old file as it was and removes the temporary file.
//
// A full medium has no room for the temporary file: an existing file with
// no other name is then rewritten where it lies, which needs no new space
// for a record that fits in the file's first sector.
#pragma once

#include <string>

#include "platform/FileParts.h"
#include "platform/win32/Win32.h"

namespace platform::sys {

// 0 when the open file lies on the volume whose root begins the full path
// fullPath; otherwise the error to report (ERROR_NOT_SAME_DEVICE when a
// link led elsewhere).
unsigned long CheckOnVolume(HANDLE file, const std::wstring& fullPath);

// Opens the folder that holds the full path fullPath, which must lie on the
// volume the path names (a junction on the way may lead off it), and holds
// it without sharing its deleting, so that it stays where it is until
// *held is closed. 0 or the error to report.
unsigned long HoldFolderOnVolume(const std::wstring& fullPath, HANDLE* held);

class SafeReplace final : public FileSaver {
 public:
  SafeReplace() = default;
  // Abandons a replacement that was not committed.
  ~SafeReplace() override { Abandon(); }
  SafeReplace(const SafeReplace&) = delete;
  SafeReplace& operator=(const SafeReplace&) = delete;

  // Checks that target (a full path) may be replaced, as opening it for
  // the save would: not a folder, not read-only, not held open by another
  // program, on the volume the path names even where it is a link; then
  // removes what interrupted saves left in its folder and, where the way
  // needs one, creates the temporary file. Nothing is created when a check
  // fails. Returns 0 or a Windows error code.
  unsigned long Begin(const std::wstring& target);

  bool Replaces() const override { return m_exists; }
  // 0 or a Windows error code.
  OsError Write(const void* buffer, std::size_t count) override;
  Outcome Commit() override;

  // Removes the temporary file and lets the folder go; the target is not
  // touched. Never fails.
  void Abandon() noexcept;

 private:
  enum class Way { temporaryFile, inPlace, create };

  bool CanRewriteInPlace(unsigned long error) const;
  Outcome CommitTemporaryFile();
  Outcome RewriteInPlace(unsigned long whyNotReplaced);
  Outcome CreateNew();
  Outcome Verify() const;

  Way m_way = Way::temporaryFile;
  bool m_begun = false;
  // The temporary file, or the old file held from Begin for its rewrite.
  HANDLE m_handle = INVALID_HANDLE_VALUE;
  HANDLE m_folder = INVALID_HANDLE_VALUE;  // held so that it stays where it is
  bool m_exists = false;
  unsigned long m_links = 0;  // names of the old file
  WinDword m_serial = 0;      // of the volume the path names
  std::wstring m_root;        // of that volume, "E:\"
  std::wstring m_target;      // the file a link in the path leads to
  std::wstring m_temp;
  std::string m_content;  // every byte written so far
};

}  // namespace platform::sys
