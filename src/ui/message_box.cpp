/*
 * Sets up a reusable modal dialog from a text and a style number, and returns the answer as 1 for
 * OK or 2 for Cancel. Each set-up starts from default captions and visible buttons, which the
 * style then changes; okOnFirst decides which button means OK. A one-second timer can press the
 * first button by itself, and finishing the dialog stops it.
 */
#include "ui/message_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvolin {

MessageBox::MessageBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CMessageBox"));
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("static1100"));
    text_->setWordWrap(true);
    text_->setMinimumWidth(260);
    button1_ = new QPushButton(QStringLiteral("Restart"), this);
    button1_->setObjectName(QStringLiteral("button1"));
    button2_ = new QPushButton(QStringLiteral("Cancel"), this);
    button2_->setObjectName(QStringLiteral("button2"));
    button2_->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button1_);
    buttons->addWidget(button2_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addLayout(buttons);

    connect(button1_, &QPushButton::clicked, this, &MessageBox::pressButton1);
    connect(button2_, &QPushButton::clicked, this, &MessageBox::pressButton2);
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &MessageBox::countdownTick);
    // Without this, a box closed early would keep ticking and end itself a second time.
    connect(this, &QDialog::finished, this, [this] { timer_.stop(); });
}

void MessageBox::prepare(const QString& newText, std::uint32_t newStyle) {
    text = newText;
    style = newStyle;
    setWindowTitle(QStringLiteral("Information"));
    text_->setText(text);
    button1_->setText(QStringLiteral("Restart"));
    button2_->setText(QStringLiteral("Cancel"));
    button1_->setVisible(true);
    button2_->setVisible(true);
    // Reset because an earlier Retry/Cancel call may have swapped the buttons' meanings.
    okOnFirst = true;

    // The steps run in this order on purpose: later ones override earlier captions.
    if (style & (kStyleIconInformation | kStyleTopMost)) {
        // Either bit is enough; only the second button is left, which answers Cancel.
        button1_->setVisible(false);
    }
    if (style & kStyleAutoRestart) {
        setWindowTitle(QStringLiteral("Auto restart in 10 seconds"));
        countdown = 5;
        timer_.start();
    }
    if (style & kStyleErrorHide) {
        setWindowTitle(QStringLiteral("Chyba!"));
        button1_->setText(QStringLiteral("Skryt"));
    }
    if (style == 0) {
        button1_->setVisible(false);
    }
    // The small styles are compared whole, not as bits: 5 contains both 1 and 4, so a bit test
    // would take Retry/Cancel for the other two as well.
    if (style == kStyleOkCancel) {
        button1_->setText(QStringLiteral("OK"));
        button1_->setVisible(true);
        button2_->setVisible(true);
    }
    if (style == kStyleYesNo) {
        setWindowTitle(QStringLiteral("Potvrzeni"));
        button2_->setVisible(true);
    }
    if (style == kStyleRetryCancel) {
        // The meanings swap with the captions: Retry on the second button returns 1, Cancel on the
        // first returns 2.
        okOnFirst = false;
        setWindowTitle(QStringLiteral("Chyba!"));
        button2_->setText(QStringLiteral("Retry"));
        button1_->setText(QStringLiteral("Cancel"));
        button2_->setVisible(true);
    }
    // A caption set by the caller stays for later calls too, and replaces the style's title until
    // a countdown tick writes its own.
    if (!caption.isEmpty()) {
        setWindowTitle(caption);
    }
}

int MessageBox::showMessage(const QString& newText, std::uint32_t newStyle) {
    prepare(newText, newStyle);
    const int result = exec();
    // Any result other than 1 counts as Cancel.
    return result == kOk ? kOk : kCancel;
}

void MessageBox::countdownTick() {
    --countdown;
    // Zero is still shown: from 1, the first tick shows 0 and the second reaches -1 and presses
    // the button.
    if (countdown < 0) {
        timer_.stop();
        pressButton1();
        return;
    }
    setWindowTitle(QStringLiteral("Auto restart in %1 seconds").arg(countdown));
}

}  // namespace tarvolin
