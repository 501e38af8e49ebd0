#include "tools/slot/WindowsConsole.h"

#include <io.h>

#include "platform/win32/Utf16.h"
#include "platform/win32/Win32.h"
#include "tools/slot/Arguments.h"

namespace slot {
namespace {

// The code page a program reading this pipe or file decodes it with: the
// console's, which `chcp` sets, or the OEM one, which a console starts with.
UINT ReadersCodePage() {
  const UINT console = GetConsoleOutputCP();
  return console != 0 ? console : GetOEMCP();
}

std::string InCodePage(const std::wstring& wide, UINT codePage) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return platform::win32::Narrow(wide);  // a code page Windows cannot write
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

}  // namespace

std::string Utf8FromWide(const wchar_t* text) {
  return platform::win32::Narrow(text);
}

bool WantsJson(const std::vector<std::string>& args) {
  return ParseArguments(args).invocation.json;
}

void WriteOutput(std::FILE* stream, const std::string& utf8, OutputKind kind) {
  if (utf8.empty()) return;
  std::fflush(stream);
  // The C runtime gives the stream's handle as an integer.
  const auto handle = reinterpret_cast<HANDLE>(  // NOLINT(performance-no-int-to-ptr)
      _get_osfhandle(_fileno(stream)));
  WinDword mode = 0;
  if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
    const std::wstring wide = platform::win32::Widen(utf8);
    WinDword written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<WinDword>(wide.size()), &written, nullptr);
    return;
  }
  const std::string bytes =
      kind == OutputKind::Json ? utf8 : InCodePage(platform::win32::Widen(utf8), ReadersCodePage());
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::fflush(stream);
}

}  // namespace slot
