// JSON of DJ button files.
#include <algorithm>

#include "cli_args.h"
#include "cli_dump.h"
#include "cli_json.h"
#include "scenes/dj_file.h"

namespace tarvolin::cli {

// Numbers the buttons, reads the section into them and prints the first `count`. The read comes
// before any output, so a file of another type yields just the error line.
int dumpDjFile(const std::string& path, std::string_view bytes, std::ostream& out,
               std::ostream& err) {
    DjButtonSet buttons;
    for (int i = 0; i < kDjButtons; ++i)
        buttons[static_cast<std::size_t>(i)].index = i;
    FormatScanner scanner(bytes);
    int count = 0;
    if (!ReadDjSection(scanner, buttons, &count)) {
        err << "tarvolin-cli dump: " << path << ": not a DJ button file\n";
        return kExitUsage;
    }
    // The clamp keeps the loop inside the button set: a count of -3 prints an empty array, and one
    // above kDjButtons stops at kDjButtons.
    count = std::clamp(count, 0, kDjButtons);
    out << "{\"type\":\"dj\",\"buttons\":[";
    for (int i = 0; i < count; ++i) {
        const DjButton& button = buttons[static_cast<std::size_t>(i)];
        if (i)
            out << ',';
        writeJsonDjButton(out, button);
    }
    out << "]}\n";
    return kExitOk;
}

}  // namespace tarvolin::cli
