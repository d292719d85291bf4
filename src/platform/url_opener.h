// Opening a document or web address with the desktop's default application. Links in windows and
// the help commands go through this interface so tests can see what would be opened.
#pragma once

#include <string_view>

namespace tarvolin {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Hands `target` (a web address or a file path) to the desktop. Window thread only. Returns
    // false when the desktop refused it.
    virtual bool open(std::string_view target) = 0;
};

// The process-wide opener; an opener that refuses everything until a program installs one.
UrlOpener& urlOpener();
void setUrlOpener(UrlOpener* opener);  // nullptr restores the refusing default

}  // namespace tarvolin
