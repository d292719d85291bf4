// A text whose font follows the control's height; it can be made a link that opens its target.
#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

namespace tarvolin {

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text = QString(), QWidget* parent = nullptr);

    // Replaces the font; an empty face keeps the current one, weight 0 means normal (400).
    void setFontStyle(const QString& face, int weight, bool italic, bool underline, bool strikeOut);
    // Makes the text a link to `target` (the text itself when empty): blue, bold, underlined,
    // with the hand cursor.
    void makeLink(const QString& target = QString());

    bool isLink() const { return link_; }
    QString linkTarget() const { return target_; }
    QColor textColour() const { return textColour_; }

signals:
    void linkOpened(const QString& target, bool opened);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyFont();

    QString face_ = QStringLiteral("Arial");
    int weight_ = 400;
    bool italic_ = false;
    bool underline_ = false;
    bool strikeOut_ = false;
    QColor textColour_ = Qt::black;
    QString target_;
    bool link_ = false;
};

}  // namespace tarvolin
