/*
 * Builds the About box in code: a painted lamp on the left, three lines of text beside it and an
 * OK button below. The constructor creates the widgets first and then nests them in layouts, with
 * the parent widget owning them all. The project line comes from a static formatter that needs no
 * dialog.
 */
#include "ui/about_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

#include "ui/link_label.h"

namespace tarvolin {

namespace {

// A small stage light: the program ships no picture files.
QPixmap lampPicture() {
    QPixmap picture(48, 48);
    // A new pixmap starts with undefined content, so it is cleared before anything is painted on
    // it.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The beam runs down the full height and fades from opaque yellow to orange with alpha 60 of
    // 255, so the dialog's background shows through at the bottom.
    QLinearGradient beam(24, 0, 24, 48);
    beam.setColorAt(0.0, QColor(255, 230, 120));
    beam.setColorAt(1.0, QColor(255, 120, 0, 60));
    painter.setPen(Qt::NoPen);
    painter.setBrush(beam);
    const QPointF cone[] = {{18, 10}, {30, 10}, {44, 46}, {4, 46}};
    painter.drawPolygon(cone, 4);
    // The housing is painted after the cone and covers its narrow end: it spans y 2 to 12 while
    // the cone starts at y 10, which leaves no gap between them.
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
    picture->setAlignment(Qt::AlignTop);

    version_ = new QLabel(QStringLiteral("DMX Tarvolin version 1.8"), this);
    version_->setObjectName(QStringLiteral("version"));

    homepage_ = new LinkLabel(QStringLiteral("Homepage"), this);
    homepage_->setObjectName(QStringLiteral("homepage"));
    // The link's font follows its height: the height comes from the dialog's font, so the two
    // cannot push each other up in the layout.
    homepage_->setFixedHeight(fontMetrics().height());
    homepage_->makeLink(homepage);

    project_ = new QLabel(projectVersionText(formatVersion, symptoms), this);
    project_->setObjectName(QStringLiteral("projectVersion"));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(version_);
    texts->addWidget(homepage_, 0, Qt::AlignLeft);
    texts->addWidget(project_);
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addLayout(buttons);
    // The dialog stays at the size its contents ask for, so the user cannot resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

QString AboutDialog::projectVersionText(int formatVersion, int symptoms) {
    char numbers[64];
    // Dividing by 10.0 rather than 10 keeps the last digit: version 15 with 20 symptoms gives "1.5
    // (20)", and version 0 gives "0.0".
    std::snprintf(numbers, sizeof numbers, "%.1f (%d)", formatVersion / 10.0, symptoms);
    return QStringLiteral("Project file version: ") + QString::fromLatin1(numbers);
}

}  // namespace tarvolin
