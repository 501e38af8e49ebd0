// CFile over the platform's pieces (FileParts.h): a load reads a file, a
// save is a replacement that leaves the old file whole on any failure.
#include "platform/File.h"

#include <memory>
#include <string>
#include <utility>

#include "platform/FileParts.h"

using platform::sys::FileReader;
using platform::sys::FileSaver;
using platform::sys::kFileRefusals;
using platform::sys::OsError;

namespace {

// Sets the fields of an error record that Open may have been given.
void Report(CFileException* error, OsError osError, const char* fileName) {
  if (error == nullptr) return;
  error->m_cause = CFileException::CauseOfError(static_cast<int>(osError));
  error->m_lOsError = static_cast<long>(osError);
  error->m_strFileName = fileName ? fileName : "";
}

CFileException Failure(OsError osError, const std::string& name) {
  return CFileException(CFileException::CauseOfError(static_cast<int>(osError)),
                        static_cast<long>(osError), name.c_str());
}

// A save that failed. notVerified names no system error: the medium took
// the bytes and gave back others.
CFileException SaveFailure(const FileSaver::Outcome& outcome, const FileSaver& save,
                           const std::string& name) {
  CFileException raised = outcome.notVerified
                              ? CFileException(CFileException::notVerified, -1, name.c_str())
                              : Failure(outcome.error, name);
  raised.m_replaced = outcome.replaced;
  raised.m_noOldFile = !save.Replaces();
  return raised;
}

}  // namespace

struct CFile::State {
  std::string name;  // the path as the caller gave it
  std::unique_ptr<FileReader> load;
  std::unique_ptr<FileSaver> save;
};

CFile::CFile() = default;

// A reader closes and a saver abandons itself when it goes.
CFile::~CFile() = default;

BOOL CFile::Open(const char* path, UINT flags, CFileException* error) {
  if (m_state) {
    Report(error, kFileRefusals.busy, path);
    return FALSE;
  }
  if (path == nullptr || (flags != kSaveFlags && flags != kLoadFlags)) {
    Report(error, kFileRefusals.badArgument, path);
    return FALSE;
  }
  auto state = std::make_unique<State>();
  state->name = path;
  const OsError failure = flags == kLoadFlags ? platform::sys::OpenForLoad(path, &state->load)
                                              : platform::sys::OpenForSave(path, &state->save);
  if (failure != 0) {
    Report(error, failure, path);
    return FALSE;
  }
  m_state = std::move(state);
  return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
  if (!m_state) throw CFileException(CFileException::invalidFile, kFileRefusals.notOpen);
  if (!m_state->load) throw Failure(kFileRefusals.notOpen, m_state->name);
  char* out = static_cast<char*>(buffer);
  UINT done = 0;
  while (done < count) {
    std::size_t moved = 0;
    if (const OsError failure = m_state->load->Read(out + done, count - done, &moved)) {
      throw Failure(failure, m_state->name);
    }
    if (moved == 0) break;  // the end of the file
    done += static_cast<UINT>(moved);
  }
  return done;
}

void CFile::Write(const void* buffer, UINT count) {
  if (!m_state) throw CFileException(CFileException::invalidFile, kFileRefusals.notOpen);
  if (!m_state->save) {
    throw CFileException(CFileException::accessDenied, kFileRefusals.notForWriting,
                         m_state->name.c_str());
  }
  if (const OsError failure = m_state->save->Write(buffer, count)) {
    // A failed write ends the save; the old file stays as it was.
    const std::unique_ptr<State> state = std::move(m_state);
    throw SaveFailure({failure}, *state->save, state->name);
  }
}

void CFile::Remove(const char* path) {
  if (path == nullptr) throw CFileException(CFileException::badPath, kFileRefusals.badArgument);
  if (const OsError failure = platform::sys::RemoveFile(path)) throw Failure(failure, path);
}

std::string CFile::LocalFilePath(const std::string& localPath) {
  return platform::sys::LocalFilePath(localPath);
}

std::string CFile::LinkRefusal(const char* path) {
  using platform::sys::RefusedLink;
  switch (path == nullptr ? RefusedLink::none : platform::sys::LinkRefusedAt(path)) {
    case RefusedLink::offVolume:
      return "Ein Verweis auf dem Weg dorthin führt vom Datenträger weg; ihm wird nicht gefolgt.";
    case RefusedLink::sharedFolder:
      return "Ein Verweis auf dem Weg dorthin gehört einem anderen Benutzer und liegt in einem "
             "Ordner, in den alle schreiben dürfen; ihm wird nicht gefolgt.";
    case RefusedLink::notOwners:
      return "Ein Verweis auf dem Weg dorthin gehört einem anderen Benutzer und führt zu etwas, "
             "das nicht ihm gehört; ihm wird nicht gefolgt.";
    case RefusedLink::none:
      break;
  }
  return {};
}

void CFile::Close() {
  if (!m_state) return;
  const std::unique_ptr<State> state = std::move(m_state);
  if (state->load) {
    if (const OsError failure = state->load->Close()) throw Failure(failure, state->name);
    return;
  }
  const FileSaver::Outcome outcome = state->save->Commit();
  if (outcome.error != 0 || outcome.notVerified)
    throw SaveFailure(outcome, *state->save, state->name);
}
