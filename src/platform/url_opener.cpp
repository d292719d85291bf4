/*
 * Holds the process-wide opener in an atomic pointer, falling back to one that refuses every
 * target while none is set.
 */
#include "platform/url_opener.h"

#include <atomic>

namespace tarvolin {

namespace {
class RefusingOpener final : public UrlOpener {
public:
    bool open(std::string_view) override { return false; }
};

RefusingOpener& refusingDefault() {
    static RefusingOpener instance;
    return instance;
}
std::atomic<UrlOpener*> current{nullptr};
}  // namespace

UrlOpener& urlOpener() {
    UrlOpener* opener = current.load(std::memory_order_acquire);
    return opener ? *opener : refusingDefault();
}

// Only the pointer is kept, so the opener must outlive its use here.
void setUrlOpener(UrlOpener* opener) {
    current.store(opener, std::memory_order_release);
}

}  // namespace tarvolin
