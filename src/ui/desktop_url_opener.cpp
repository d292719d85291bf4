#include "ui/desktop_url_opener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace tarvolin {

bool DesktopUrlOpener::open(std::string_view target) {
    const QString text = QString::fromUtf8(target.data(), static_cast<qsizetype>(target.size()));
    if (text.isEmpty()) {
        return false;
    }
    QUrl url(text);
    // Only a few schemes go out as addresses: anything else (including a text that merely looks
    // like "name:rest") is opened as a file, never handed to an arbitrary scheme handler.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
        scheme != QLatin1String("mailto") && scheme != QLatin1String("file")) {
        url = QUrl::fromLocalFile(text);
    }
    return QDesktopServices::openUrl(url);
}

}  // namespace tarvolin
