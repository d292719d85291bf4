// Texts live in memory as UTF-8; the program's files hold them as 8-bit text in the Windows-1250
// code page, so that files made on Central European systems of the original platform read with
// their accents. Every 8-bit byte round-trips: the five byte values Windows-1250 leaves unassigned
// (0x81, 0x83, 0x88, 0x90, 0x98) map to the control characters of the same number.
#pragma once

#include <string>
#include <string_view>

namespace tarvolin {

// The 8-bit text as UTF-8.
std::string Windows1250ToUtf8(std::string_view bytes);

// The UTF-8 text as 8-bit Windows-1250 text, one byte per character. A character the code page
// has no place for is written as "?"; so is each byte of a broken UTF-8 sequence.
std::string Utf8ToWindows1250(std::string_view utf8);

// The code point of one byte of the code page.
char32_t Windows1250CodePoint(unsigned char byte);

}  // namespace tarvolin
