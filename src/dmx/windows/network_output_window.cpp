#include "dmx/windows/network_output_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "dmx/live_network_outputs.h"
#include "dmx/windows/network_output_dialog.h"
#include "engine/kept_network_outputs.h"
#include "persistence/settings_file.h"
#include "ui/error_text.h"
#include "ui/window_title.h"

namespace tarvolin {

namespace {

constexpr int kRefreshMs = 250;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

NetworkOutputWindow::NetworkOutputWindow(LiveNetworkOutputs& live, std::string programDirectory,
                                         QWidget* parent)
    : PlacedDialog(SettingsFile::PathIn(programDirectory), "WindowPos_NetworkOutput", parent),
      live_(live),
      programDirectory_(std::move(programDirectory)),
      outputs_(live.configs()) {
    setWindowTitle(QStringLiteral("Network Output"));
    setObjectName(QStringLiteral("networkOutputWindow"));

    table_ = new QTableWidget(0, Columns, this);
    table_->setHorizontalHeaderLabels({QStringLiteral("Protocol"), QStringLiteral("Receiver"),
                                       QStringLiteral("Universe"), QStringLiteral("Channels"),
                                       QStringLiteral("Priority"), QStringLiteral("Enabled"),
                                       QStringLiteral("Status")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(Status, QHeaderView::Stretch);
    table_->setWordWrap(false);
    // Room for the columns and a short status; a long one is elided, whole in its tip. The
    // window opens wide enough for a long one where the screen has the room.
    const QFontMetrics metrics = table_->fontMetrics();
    const QString columns = QStringLiteral(
        "Protocol  Receiver 192.168.100.200:6454  0.0.1  1-512  Priority  Enabled  ");
    table_->setMinimumSize(
        metrics.horizontalAdvance(columns + QStringLiteral("Sending to 192.168.100.200")),
        metrics.height() * 9);
    preferredTableWidth_ = metrics.horizontalAdvance(
        columns +
        QStringLiteral("cannot find the address of 'stage-node': Name or service not known"));

    add_ = new QPushButton(QStringLiteral("&Add..."), this);
    edit_ = new QPushButton(QStringLiteral("&Edit..."), this);
    remove_ = new QPushButton(QStringLiteral("&Remove"), this);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    for (QPushButton* b : {add_, edit_, remove_, close})
        b->setAutoDefault(false);
    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    ShowAsError(*problem_);
    problem_->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(edit_);
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* column = new QVBoxLayout(this);
    column->addWidget(table_, 1);
    column->addWidget(problem_);
    column->addLayout(buttons);

    connect(add_, &QPushButton::clicked, this, &NetworkOutputWindow::onAdd);
    connect(edit_, &QPushButton::clicked, this, &NetworkOutputWindow::onEdit);
    connect(remove_, &QPushButton::clicked, this, &NetworkOutputWindow::onRemove);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { onEdit(); });
    // The list's keys: Delete removes the chosen output, Enter edits it.
    table_->installEventFilter(this);
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
        const bool chosen = table_->currentRow() >= 0;
        edit_->setEnabled(chosen);
        remove_->setEnabled(chosen);
    });
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_ || item->column() != Enabled)
            return;
        const auto row = static_cast<std::size_t>(item->row());
        if (row >= outputs_.size())
            return;
        outputs_[row].enabled = item->checkState() == Qt::Checked;
        apply();
    });
    refresh_ = new QTimer(this);
    refresh_->setInterval(kRefreshMs);
    connect(refresh_, &QTimer::timeout, this, &NetworkOutputWindow::refreshStatus);

    fillTable();
    KeepTitleVisible(*this);
    const QRect room = screen()->availableGeometry();
    const QSize least = sizeHint();
    resize(std::clamp(least.width() + preferredTableWidth_ - table_->minimumWidth(), least.width(),
                      std::max(least.width(), room.width() * 9 / 10)),
           least.height());
}

bool NetworkOutputWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            switch (key->key()) {
                case Qt::Key_Delete:
                    onRemove();
                    return true;
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    onEdit();
                    return true;
                default:
                    break;
            }
        }
    }
    return PlacedDialog::eventFilter(watched, event);
}

void NetworkOutputWindow::showEvent(QShowEvent* event) {
    outputs_ = live_.configs();
    fillTable();
    refresh_->start();
    PlacedDialog::showEvent(event);
}

void NetworkOutputWindow::hideEvent(QHideEvent* event) {
    refresh_->stop();
    PlacedDialog::hideEvent(event);
}

void NetworkOutputWindow::fillTable() {
    filling_ = true;
    const int current = table_->currentRow();
    table_->setRowCount(static_cast<int>(outputs_.size()));
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
        const NetworkOutputConfig& c = outputs_[i];
        const int row = static_cast<int>(i);
        const bool sacn = c.protocol == NetworkProtocol::Sacn;
        std::string receiver =
            c.protocol == NetworkProtocol::Ola ? "the local olad" : NetworkTargetText(c);
        if (!c.interfaceName.empty())
            receiver += " via " + c.interfaceName;
        table_->setItem(row, Protocol, cell(QString::fromUtf8(NetworkProtocolName(c.protocol))));
        table_->setItem(row, Receiver, cell(q(receiver)));
        table_->setItem(row, Universe, cell(q(NetworkUniverseText(c))));
        table_->setItem(row, Channels,
                        cell(QStringLiteral("%1-%2")
                                 .arg(c.firstChannel)
                                 .arg(c.firstChannel + c.channelCount - 1)));
        const int priority = c.priority >= 0 ? c.priority : live_.sacnSource().priority;
        table_->setItem(row, Priority, cell(sacn ? QString::number(priority) : QString()));
        auto* enabled = new QTableWidgetItem;
        enabled->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        enabled->setCheckState(c.enabled ? Qt::Checked : Qt::Unchecked);
        table_->setItem(row, Enabled, enabled);
        table_->setItem(row, Status, cell(QString()));
    }
    if (current >= 0 && current < table_->rowCount())
        table_->selectRow(current);
    const bool chosen = table_->currentRow() >= 0;
    edit_->setEnabled(chosen);
    remove_->setEnabled(chosen);
    filling_ = false;
    refreshStatus();
}

void NetworkOutputWindow::refreshStatus() {
    const std::vector<NetworkOutputStatus> status = live_.status();
    filling_ = true;
    for (int row = 0; row < table_->rowCount(); ++row) {
        QTableWidgetItem* item = table_->item(row, Status);
        if (!item)
            continue;
        const auto i = static_cast<std::size_t>(row);
        const NetworkOutputStatus s =
            i < status.size() ? status[i]
                              : NetworkOutputStatus{NetworkOutputStatus::State::Starting, ""};
        const QString text = q(s.text);
        if (item->text() != text) {
            item->setText(text);
            item->setToolTip(text);
        }
        item->setForeground(s.state == NetworkOutputStatus::State::Failing
                                ? QBrush(ErrorTextColour())
                                : table_->palette().text());
    }
    filling_ = false;
}

bool NetworkOutputWindow::edit(NetworkOutputConfig& config, const QString& title) {
    NetworkOutputDialog dialog(config, live_.sacnSource().priority, live_.resolver(), this);
    // Not the list's own title: the two windows are told apart in the task bar.
    dialog.setWindowTitle(title);
    KeepTitleVisible(dialog);
    if (prepareDialog)
        prepareDialog(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    config = dialog.config();
    return true;
}

void NetworkOutputWindow::onAdd() {
    NetworkOutputConfig config;
    if (!edit(config, QStringLiteral("Add Network Output")))
        return;
    outputs_.push_back(config);
    fillTable();
    table_->selectRow(table_->rowCount() - 1);
    apply();
}

void NetworkOutputWindow::onEdit() {
    const int row = table_->currentRow();
    if (row < 0 || row >= static_cast<int>(outputs_.size()))
        return;
    NetworkOutputConfig config = outputs_[static_cast<std::size_t>(row)];
    if (!edit(config, QStringLiteral("Edit Network Output")))
        return;
    outputs_[static_cast<std::size_t>(row)] = config;
    fillTable();
    apply();
}

void NetworkOutputWindow::onRemove() {
    const int row = table_->currentRow();
    if (row < 0 || row >= static_cast<int>(outputs_.size()))
        return;
    outputs_.erase(outputs_.begin() + row);
    fillTable();
    apply();
}

void NetworkOutputWindow::apply() {
    live_.apply(outputs_);
    refreshStatus();
    if (KeepNetworkOutputs(programDirectory_, outputs_)) {
        problem_->hide();
        return;
    }
    problem_->setText(q("The list could not be kept in " + SettingsFile::PathIn(programDirectory_) +
                        "; the show sends to it until the program ends."));
    problem_->show();
}

}  // namespace tarvolin
