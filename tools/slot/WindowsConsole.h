// Text between ravik1-slot and Windows. The tool works in UTF-8; Windows
// hands over the arguments as UTF-16, and each reader of the output wants
// its own encoding.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace slot {

// UTF-16 (wchar_t on Windows) to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8FromWide(const wchar_t* text);

// Whether the call asks for JSON, whose output is UTF-8 wherever it goes.
bool WantsJson(const std::vector<std::string>& args);

enum class OutputKind { Text, Json };

// To a console window as UTF-16, so that umlauts show whatever its code
// page. To a pipe or a file: text in the console's output code page (the
// OEM code page when the process has no console), as more, findstr, type
// and PowerShell read it, a character the code page lacks as '?'; JSON as
// the UTF-8 bytes, as JSON must be.
void WriteOutput(std::FILE* stream, const std::string& utf8, OutputKind kind);

}  // namespace slot
