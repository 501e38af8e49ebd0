// Text between ravik1-slot and a Windows console or pipe. The tool works
// in UTF-8; a console shows it only when handed UTF-16.
#pragma once

#include <cstdio>
#include <string>

namespace slot {

// UTF-16 (wchar_t on Windows) to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8FromWide(const wchar_t* text);

// To a console as UTF-16, so umlauts show whatever its code page; to a
// file or pipe as the UTF-8 bytes, for scripts.
void WriteUtf8(std::FILE* stream, const std::string& text);

}  // namespace slot
