/*
 * Builds a framed strip of icon, wrapping text and close button that starts hidden and appears
 * with its first notice. Each notice becomes an entry in a list of lines, and the whole list is
 * joined again into the one text label. The close button only hides the strip, so the next notice
 * brings it back with the earlier lines still above the new one.
 */
#include "ui/notice_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace tarvolin {

NoticeArea::NoticeArea(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("noticeArea"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    auto* icon = new QLabel(this);
    const int size = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("noticeText"));
    // Notices are shown literally; the label's automatic format would render text that looks like
    // HTML.
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dismiss_ = new QToolButton(this);
    dismiss_->setObjectName(QStringLiteral("dismissNotices"));
    dismiss_->setAutoRaise(true);
    dismiss_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    dismiss_->setToolTip(QStringLiteral("Hide these notices"));
    connect(dismiss_, &QToolButton::clicked, this, &QWidget::hide);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 4, 4);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text_, 1);
    row->addWidget(dismiss_, 0, Qt::AlignTop);
    hide();
}

// The title "Sound" with the text " no input " gives the line "Sound: no input"; an empty title
// gives the trimmed text without a colon.
void NoticeArea::addNotice(const QString& title, const QString& text) {
    texts_.append(text);
    // Only the strip trims the ends: some texts start with spaces that lined them up in a box.
    lines_.append(title.isEmpty() ? text.trimmed() : title + QStringLiteral(": ") + text.trimmed());
    text_->setText(lines_.join(QLatin1Char('\n')));
    show();
}

}  // namespace tarvolin
