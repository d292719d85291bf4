// Names written to the program's files (DJ labels and file names, fixture names) first lose the
// characters the original program could not keep in them: Czech accented letters, slashes, the
// asterisk and two accents become spaces.
#pragma once

#include <string>
#include <string_view>

namespace tarvolin {

// Replaces each of the 27 characters ě š č ř ž ý á í é ů ú Ě Š Č Ř Ž Ý Á Í É Ů Ú / \ * ´ ˇ of the
// UTF-8 `text` by one space, so the text keeps its number of characters. An empty text becomes
// "empty" when `substituteEmpty` is set (a text that became all spaces is not empty).
std::string CleanNameText(std::string_view text, bool substituteEmpty);

}  // namespace tarvolin
