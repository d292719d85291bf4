// A painter a widget keeps for the paints it makes every cycle. A QPainter allocates its private
// part when it is made, so a painter made in each paintEvent() costs an allocation per cycle;
// one kept for the widget's life is begun and ended for each paint instead. Window thread only,
// inside the widget's paintEvent().
#pragma once

#include <QPainter>

namespace tarvolin {

class KeptPainter {
public:
    // Painting `device` while it lives; the painter's settings start from the defaults each time.
    class Painting {
    public:
        Painting(KeptPainter& kept, QPaintDevice* device) : painter_(kept.painter_) {
            painter_.begin(device);
        }
        ~Painting() { painter_.end(); }
        Painting(const Painting&) = delete;
        Painting& operator=(const Painting&) = delete;
        QPainter& painter() { return painter_; }

    private:
        QPainter& painter_;
    };

private:
    QPainter painter_;
};

}  // namespace tarvolin
