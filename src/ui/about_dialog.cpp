#include "ui/about_dialog.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <cstdio>

#include "ui/link_label.h"

namespace tarvolin {

namespace {

// A small stage light: the program ships no picture files.
QPixmap lampPicture() {
    QPixmap picture(48, 48);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient beam(24, 0, 24, 48);
    beam.setColorAt(0.0, QColor(255, 230, 120));
    beam.setColorAt(1.0, QColor(255, 120, 0, 60));
    painter.setPen(Qt::NoPen);
    painter.setBrush(beam);
    const QPointF cone[] = {{18, 10}, {30, 10}, {44, 46}, {4, 46}};
    painter.drawPolygon(cone, 4);
    painter.setBrush(QColor(60, 60, 60));
    painter.drawRoundedRect(QRectF(14, 2, 20, 10), 3, 3);
    return picture;
}

}  // namespace

AboutDialog::AboutDialog(const QString& homepage, int formatVersion, int symptoms, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    setObjectName(QStringLiteral("aboutDialog"));

    auto* picture = new QLabel(this);
    picture->setPixmap(lampPicture());
    picture->setGeometry(12, 12, 48, 48);

    version_ = new QLabel(QStringLiteral("DMX Tarvolin version 1.8"), this);
    version_->setObjectName(QStringLiteral("version"));
    version_->setGeometry(72, 12, 220, 18);

    homepage_ = new LinkLabel(QStringLiteral("Homepage"), this);
    homepage_->setObjectName(QStringLiteral("homepage"));
    homepage_->setGeometry(72, 34, 80, 16);
    homepage_->makeLink(homepage);

    project_ = new QLabel(projectVersionText(formatVersion, symptoms), this);
    project_->setObjectName(QStringLiteral("projectVersion"));
    project_->setGeometry(72, 56, 220, 18);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    ok->setGeometry(220, 84, 70, 24);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    setFixedSize(302, 118);
}

QString AboutDialog::projectVersionText(int formatVersion, int symptoms) {
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%.1f (%d)", formatVersion / 10.0, symptoms);
    return QStringLiteral("Project file version: ") + QString::fromLatin1(numbers);
}

}  // namespace tarvolin
