/*
 * Converts the set of DJ buttons to and from bytes, and saves or loads those bytes as a file. The
 * data holds a count, then one record per button with flags, raw scene bytes and chase, and only
 * after all records the label and file name of each button as text lines. Writer and reader must
 * keep to the same order, because a button's texts are matched to it by position alone. The
 * whole-file functions wrap the section functions, which work at the current position of a larger
 * buffer.
 */
#include "scenes/dj_file.h"

#include <algorithm>
#include <cstdint>

#include "persistence/clean_name_text.h"
#include "persistence/safe_file_writer.h"
#include "persistence/text_codepage.h"
#include "platform/user_messages.h"
#include "scenes/scene_files.h"

namespace tarvolin {

namespace {

void appendLineEnd(std::string& out, LineEnd lineEnd) {
    if (lineEnd == LineEnd::CrLf)
        out.push_back('\r');
    out.push_back('\n');
}

// One line end of either kind; nothing when the data holds none here.
void consumeLineEnd(FormatScanner& scanner) {
    // At most one line end is taken: without the return, "\r\n\n" would lose both of its line
    // feeds, and with them an empty line that belongs to the next item.
    if (scanner.consume('\r')) {
        scanner.consume('\n');
        return;
    }
    scanner.consume('\n');
}

// A line break inside a text would shift every text after it to the wrong button, so it is
// written as a space.
void appendText(std::string& out, const std::string& text, LineEnd lineEnd) {
    std::string line = Utf8ToWindows1250(CleanNameText(text, true));
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::replace(line.begin(), line.end(), '\r', ' ');
    out += line;
    appendLineEnd(out, lineEnd);
}

bool readText(FormatScanner& scanner, std::string& text) {
    std::string line;
    if (!scanner.readLine(line, true))
        return false;
    text = Windows1250ToUtf8(line);
    return true;
}

// One record; false when the data ends inside it.
bool readRecord(FormatScanner& scanner, DjButton& button) {
    std::int32_t active = 0, solo = 0, content = 0;
    if (!scanner.readInt(active) || !scanner.readInt(solo) || !scanner.readInt(content)) {
        return false;
    }
    button.active = 0;  // a loaded button starts switched off
    button.solo = solo != 0 ? 1 : 0;
    button.content = content;
    // The separator has to go before the raw bytes are read; otherwise it would become the first
    // scene byte and shift the rest of the record.
    scanner.consume(' ');
    for (std::uint8_t& byte : button.scene) {
        if (!scanner.readRaw(byte))
            return false;
    }
    if (!ReadStoredChase(scanner, button.chase))
        return false;
    consumeLineEnd(scanner);
    return true;
}

}  // namespace

// Searches from the end, so gaps are counted: with files on buttons 0 and 4 only, the result is 5
// and buttons 1 to 3 are written too, which keeps button 4 in its place. Buttons after the last
// file are not saved, even when they have a label.
int DjButtonCountToSave(const DjButtonSet& buttons) {
    for (int i = kDjButtons - 1; i >= 0; --i) {
        if (!buttons[static_cast<std::size_t>(i)].fileName.empty())
            return i + 1;
    }
    return 0;
}

void AppendDjSection(std::string& out, const DjButtonSet& buttons, LineEnd lineEnd) {
    const int count = DjButtonCountToSave(buttons);
    AppendDecimal(out, count);
    for (int i = 0; i < count; ++i) {
        const DjButton& button = buttons[static_cast<std::size_t>(i)];
        AppendDecimal(out, button.active);
        AppendDecimal(out, button.solo);
        AppendDecimal(out, button.content);
        out.append(reinterpret_cast<const char*>(button.scene.data()), button.scene.size());
        AppendStoredChase(out, button.chase);
        appendLineEnd(out, lineEnd);
    }
    appendLineEnd(out, lineEnd);
    for (int i = 0; i < count; ++i) {
        const DjButton& button = buttons[static_cast<std::size_t>(i)];
        appendText(out, button.label, lineEnd);
        appendText(out, button.fileName, lineEnd);
    }
}

bool ReadDjSection(FormatScanner& scanner, DjButtonSet& buttons, int* countRead) {
    std::int32_t count = 0;
    if (!scanner.readInt(count))
        return false;
    // The caller gets the count before it is capped, and also when it is 0 or negative and the
    // buttons stay untouched.
    if (countRead)
        *countRead = count;
    if (count <= 0)
        return true;
    if (count > kDjButtons)
        count = kDjButtons;
    scanner.consume(' ');
    // All buttons are cleared, not just the first `count`, so none beyond the loaded records keeps
    // content from the previous set.
    for (DjButton& button : buttons)
        button.clear();
    for (int i = 0; i < count; ++i) {
        // Texts follow the last record, so data ending inside a record leaves every button with
        // its cleared label and file name, including those whose records were complete.
        if (!readRecord(scanner, buttons[static_cast<std::size_t>(i)]))
            return true;
    }
    consumeLineEnd(scanner);
    for (int i = 0; i < count; ++i) {
        DjButton& button = buttons[static_cast<std::size_t>(i)];
        if (!readText(scanner, button.label) || !readText(scanner, button.fileName))
            return true;
    }
    return true;
}

std::string EncodeDjFile(const DjButtonSet& buttons) {
    std::string out;
    AppendDjSection(out, buttons, LineEnd::CrLf);
    return out;
}

bool DecodeDjFile(std::string_view bytes, DjButtonSet& buttons) {
    FormatScanner scanner(bytes);
    return ReadDjSection(scanner, buttons);
}

bool SaveDjFile(const std::string& path, const DjButtonSet& buttons) {
    return WriteFileSafely(path, EncodeDjFile(buttons));
}

bool LoadDjFile(const std::string& path, DjButtonSet& buttons, std::string* djFilePath) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        userMessages().inform("File don\u2018t exist.", "Load");
        return false;
    }
    if (djFilePath)
        *djFilePath = path;
    // The result is not passed on: a file that opens but holds no count still returns true, with
    // its path stored and the buttons unchanged.
    DecodeDjFile(bytes, buttons);
    return true;
}

}  // namespace tarvolin
