// The DJ button set on disk: the ".dj" file, and the same count, records and texts that the
// project file carries. The section helpers work on a byte buffer so the project reader and
// writer can embed them; only the line end differs (CR LF in ".dj" files and old projects, a line
// feed in current projects).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "persistence/format_scanner.h"
#include "scenes/dj_button.h"

namespace tarvolin {

using DjButtonSet = std::array<DjButton, kDjButtons>;

enum class LineEnd { Lf, CrLf };

// D: 1 + the index of the last button with a file name, 0 when none has one.
int DjButtonCountToSave(const DjButtonSet& buttons);

// Appends "D ", the D records (each ended by a line end), one more line end, then each button's
// label and file name as lines (cleaned of the characters names may not hold, "empty" for an
// empty text, in the Windows-1250 code page). The project file adds its own line feed after this.
void AppendDjSection(std::string& out, const DjButtonSet& buttons, LineEnd lineEnd);

// Reads what AppendDjSection wrote, from the scanner's position. D above 24 is taken as 24. With
// D > 0 all 24 buttons are first cleared (index kept) and then the D records and texts read, every
// button switched off; with D of 0 or less the buttons stay as they were. A record or text cut
// short by the end of the data keeps its cleared values from there on. Texts are read up to the
// line feed (a carriage return before it is dropped) and converted to UTF-8.
// Returns false only when no count can be read at all; `count` receives D as read (before capping).
bool ReadDjSection(FormatScanner& scanner, DjButtonSet& buttons, int* count = nullptr);

// The whole ".dj" file.
std::string EncodeDjFile(const DjButtonSet& buttons);
// False when the bytes do not start with a button count; the buttons are then unchanged.
bool DecodeDjFile(std::string_view bytes, DjButtonSet& buttons);

// Saves through the safe writer; on failure the old file is kept and false returned (the caller
// shows "Save error." with the title "Save").
bool SaveDjFile(const std::string& path, const DjButtonSet& buttons);

// Reads a ".dj" file into the buttons. When it cannot be opened, shows "File don‘t exist." (title
// "Load") and changes nothing; otherwise stores the path in `djFilePath` (when given) and reads.
// Returns false only when the file cannot be opened. Window thread.
bool LoadDjFile(const std::string& path, DjButtonSet& buttons, std::string* djFilePath = nullptr);

}  // namespace tarvolin
