// Every launch of another program or document goes through here: the help page, web pages and the
// links of the windows.
#pragma once

#include <string_view>

namespace tarvolin {

// Opens `target` with the desktop's opener while the process priority is lowered. Window thread.
bool ShellOpen(std::string_view target);

}  // namespace tarvolin
