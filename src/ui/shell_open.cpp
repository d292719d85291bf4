/*
 * Opens a target through the URL opener, keeping any lowered priority until the call returns.
 */
#include "ui/shell_open.h"

#include "platform/url_opener.h"
#include "ui/process_priority.h"

namespace tarvolin {

bool ShellOpen(std::string_view target) {
    LoweredPriority lowered;
    return urlOpener().open(target);
}

}  // namespace tarvolin
