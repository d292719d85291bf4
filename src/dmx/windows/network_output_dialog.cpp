#include "dmx/windows/network_output_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <thread>

#include "dmx/artnet_poll.h"
#include "dmx/network_target.h"
#include "platform/udp_sender.h"
#include "ui/error_text.h"
#include "ui/window_title.h"

namespace tarvolin {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

NetworkProtocol protocolOf(const QComboBox& protocol) {
    return static_cast<NetworkProtocol>(protocol.currentData().toInt());
}

}  // namespace

std::string NetworkTargetText(const NetworkOutputConfig& config) {
    std::string text =
        config.host.find(':') != std::string::npos ? "[" + config.host + "]" : config.host;
    if (config.port != 0)
        text += ":" + std::to_string(config.port);
    return text;
}

std::string NetworkUniverseText(const NetworkOutputConfig& config) {
    if (config.protocol == NetworkProtocol::ArtNet)
        return FormatNetSubUni(ArtNetAddress{static_cast<std::uint16_t>(config.universe)});
    return std::to_string(config.universe);
}

NetworkOutputDialog::NetworkOutputDialog(const NetworkOutputConfig& config, int defaultPriority,
                                         ResolveIpv4Fn resolve, QWidget* parent)
    : QDialog(parent),
      config_(config),
      resolve_(std::move(resolve)),
      shownProtocol_(config.protocol) {
    setWindowTitle(QStringLiteral("Network Output"));
    setObjectName(QStringLiteral("networkOutputDialog"));

    protocol_ = new QComboBox(this);
    protocol_->addItem(QStringLiteral("Art-Net"), static_cast<int>(NetworkProtocol::ArtNet));
    protocol_->addItem(QStringLiteral("sACN"), static_cast<int>(NetworkProtocol::Sacn));
    protocol_->addItem(QStringLiteral("OLA"), static_cast<int>(NetworkProtocol::Ola));
    protocol_->setCurrentIndex(protocol_->findData(static_cast<int>(config.protocol)));

    const bool multicast = config.protocol == NetworkProtocol::Sacn && config.host == "multicast";
    target_ = new QLineEdit(multicast || config.protocol == NetworkProtocol::Ola
                                ? QString()
                                : q(NetworkTargetText(config)),
                            this);
    target_->setPlaceholderText(QStringLiteral("address or name[:port]"));
    multicast_ = new QCheckBox(QStringLiteral("&Multicast"), this);
    multicast_->setChecked(multicast);
    interface_ = new QComboBox(this);
    interface_->setToolTip(
        QStringLiteral("Where sACN multicast leaves, and the network a broadcast discovery asks"));
    interface_->addItem(QStringLiteral("The system's choice"), QString());
    for (const Ipv4Interface& i : ListIpv4Interfaces()) {
        if (i.multicast || i.name == config.interfaceName)
            interface_->addItem(q(i.name + " (" + FormatIpv4(i.address) + ")"), q(i.name));
    }
    if (!config.interfaceName.empty()) {
        int at = interface_->findData(q(config.interfaceName));
        if (at < 0) {
            interface_->addItem(q(config.interfaceName + " (not present)"),
                                q(config.interfaceName));
            at = interface_->count() - 1;
        }
        interface_->setCurrentIndex(at);
    }

    universe_ = new QLineEdit(q(NetworkUniverseText(config)), this);
    universe_->setToolTip(
        QStringLiteral("Art-Net: a port-address 0..32767 or Net.Sub.Uni "
                       "(0.0.1); sACN: 1..63999; OLA: the olad universe"));
    first_ = new QSpinBox(this);
    first_->setRange(1, kDmxChannels);
    first_->setValue(config.firstChannel);
    count_ = new QSpinBox(this);
    count_->setRange(1, kDmxChannels);
    count_->setValue(config.channelCount);
    priority_ = new QSpinBox(this);
    priority_->setRange(0, 200);
    priority_->setValue(config.priority >= 0 ? config.priority : defaultPriority);
    enabled_ = new QCheckBox(QStringLiteral("&Enabled"), this);
    enabled_->setChecked(config.enabled);

    auto* receiverRow = new QHBoxLayout;
    receiverRow->addWidget(target_, 1);
    receiverRow->addWidget(multicast_);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Protocol:"), protocol_);
    auto* receiverLabel = new QLabel(QStringLiteral("&Receiver:"), this);
    receiverLabel->setBuddy(target_);
    form->addRow(receiverLabel, receiverRow);
    form->addRow(QStringLiteral("&Interface:"), interface_);
    form->addRow(QStringLiteral("&Universe:"), universe_);
    form->addRow(QStringLiteral("&First channel:"), first_);
    form->addRow(QStringLiteral("Channel &count:"), count_);
    form->addRow(QStringLiteral("s&ACN priority:"), priority_);
    form->addRow(QString(), enabled_);

    auto* group = new QGroupBox(QStringLiteral("Art-Net nodes"), this);
    discoveryGroup_ = group;
    discover_ = new QPushButton(QStringLiteral("&Discover"), group);
    discover_->setAutoDefault(false);
    discover_->setToolTip(QStringLiteral(
        "Asks the node at the receiver's address, or every node of the network with Broadcast"));
    broadcast_ = new QCheckBox(QStringLiteral("&Broadcast"), group);
    nodes_ = new QListWidget(group);
    nodes_->setMinimumHeight(nodes_->fontMetrics().height() * 3);
    // Opens at those three lines rather than the list's fixed default height, which kept OK and
    // Cancel below the screen at a large font; it grows with the dialog.
    nodes_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    discoveryNote_ = new QLabel(group);
    discoveryNote_->setWordWrap(true);
    auto* discoverRow = new QHBoxLayout;
    discoverRow->addWidget(discover_);
    discoverRow->addWidget(broadcast_);
    discoverRow->addStretch(1);
    auto* groupColumn = new QVBoxLayout(group);
    groupColumn->addLayout(discoverRow);
    groupColumn->addWidget(nodes_);
    groupColumn->addWidget(discoveryNote_);

    error_ = new QLabel(this);
    error_->setWordWrap(true);
    error_->setObjectName(QStringLiteral("error"));
    ShowAsError(*error_);
    error_->hide();

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);

    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(group, 1);
    column->addWidget(error_);
    column->addLayout(buttons);

    connect(ok_, &QPushButton::clicked, this, &NetworkOutputDialog::onOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(discover_, &QPushButton::clicked, this, &NetworkOutputDialog::onDiscover);
    connect(nodes_, &QListWidget::currentRowChanged, this, &NetworkOutputDialog::onNodeChosen);
    connect(protocol_, &QComboBox::currentIndexChanged, this, &NetworkOutputDialog::updateFields);
    connect(multicast_, &QCheckBox::toggled, this, &NetworkOutputDialog::updateFields);
    connect(broadcast_, &QCheckBox::toggled, this, &NetworkOutputDialog::updateFields);
    updateFields();
    target_->setMinimumWidth(
        target_->fontMetrics().horizontalAdvance(QStringLiteral("stage-left-node.local:65535")));
    KeepTitleVisible(*this);
}

NetworkOutputDialog::~NetworkOutputDialog() {
    if (cancelDiscovery_)
        cancelDiscovery_->store(true, std::memory_order_release);
}

void NetworkOutputDialog::updateFields() {
    const NetworkProtocol protocol = protocolOf(*protocol_);
    // The universe typed for one protocol, written as the next one reads it (sACN and OLA
    // count from 1, Art-Net from 0.0.0).
    if (protocol != shownProtocol_) {
        int universe = 0;
        if (!ParseNetworkUniverse(shownProtocol_, universe_->text().trimmed().toStdString(),
                                  universe)
                 .empty() ||
            !ParseNetworkUniverse(protocol, std::to_string(universe), universe).empty())
            universe = protocol == NetworkProtocol::ArtNet ? 0 : 1;
        NetworkOutputConfig shown;
        shown.protocol = protocol;
        shown.universe = universe;
        universe_->setText(q(NetworkUniverseText(shown)));
        shownProtocol_ = protocol;
    }
    const bool sacn = protocol == NetworkProtocol::Sacn;
    const bool artNet = protocol == NetworkProtocol::ArtNet;
    multicast_->setEnabled(sacn);
    const bool multicast = sacn && multicast_->isChecked();
    // OLA's universes belong to the local olad: there is no receiver to name.
    target_->setEnabled(!multicast && protocol != NetworkProtocol::Ola);
    interface_->setEnabled(multicast || (artNet && broadcast_->isChecked()));
    priority_->setEnabled(sacn);
    discoveryGroup_->setEnabled(artNet);
}

std::string NetworkOutputDialog::readFields() {
    const NetworkProtocol protocol = protocolOf(*protocol_);
    const bool sacn = protocol == NetworkProtocol::Sacn;
    const bool ola = protocol == NetworkProtocol::Ola;
    const bool multicast = sacn && multicast_->isChecked();
    const std::string host = multicast ? "multicast" : target_->text().trimmed().toStdString();
    faulty_ = target_;
    if (host.empty() && !ola)
        return "Type the receiver's address or host name.";
    const std::string universe = universe_->text().trimmed().toStdString();
    faulty_ = universe_;
    if (universe.empty())
        return "Type the universe.";
    NetworkOutputConfig config;
    if (std::string error =
            NetworkOutputConfig::Parse(protocol, ola ? universe : host + "/" + universe, config);
        !error.empty()) {
        int number = 0;
        if (!multicast && ParseNetworkUniverse(protocol, universe, number).empty())
            faulty_ = target_;
        return error;
    }
    const int first = first_->value();
    const int count = count_->value();
    faulty_ = count_;
    if (first + count - 1 > kDmxChannels)
        return "Channels " + std::to_string(first) + " to " + std::to_string(first + count - 1) +
               " do not fit the 512 of a frame.";
    faulty_ = nullptr;
    config.firstChannel = first;
    config.channelCount = count;
    config.priority = sacn ? priority_->value() : -1;
    config.interfaceName = multicast ? interface_->currentData().toString().toStdString() : "";
    config.enabled = enabled_->isChecked();
    config_ = config;
    return "";
}

void NetworkOutputDialog::onOk() {
    const std::string error = readFields();
    if (!error.empty()) {
        error_->setText(q(error));
        error_->show();
        // Straight to the field at fault, its text chosen to be typed over.
        if (faulty_) {
            faulty_->setFocus(Qt::OtherFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(faulty_))
                edit->selectAll();
        }
        return;
    }
    accept();
}

void NetworkOutputDialog::onDiscover() {
    if (discovering())
        return;
    ArtNetDiscoveryRequest request;
    request.listen = listenTime_;
    request.listenPort = listenPort_;
    std::string host;
    if (broadcast_->isChecked()) {
        // The chosen interface's network, else the network of the default route.
        request.broadcast = true;
        request.address = 0xFFFFFFFF;
        const std::string chosen = interface_->currentData().toString().toStdString();
        for (const Ipv4Interface& i : ListIpv4Interfaces())
            if (i.name == chosen && i.broadcast != 0)
                request.address = i.broadcast;
    } else {
        NetworkTarget target;
        const std::string text = target_->text().trimmed().toStdString();
        if (text.empty()) {
            discoveryNote_->setText(QStringLiteral("Type a node's address, or choose Broadcast."));
            return;
        }
        if (std::string error = ParseNetworkTarget(NetworkProtocol::ArtNet, text + "/0", target);
            !error.empty()) {
            discoveryNote_->setText(q(error));
            return;
        }
        host = target.host;
        if (target.port != 0)
            request.port = target.port;
    }
    nodes_->clear();
    found_.clear();
    discover_->setEnabled(false);
    discoveryNote_->setText(broadcast_->isChecked() ? QStringLiteral("Asking every node...")
                                                    : q("Asking " + host + "..."));
    discovering_ = true;
    cancelDiscovery_ = std::make_shared<std::atomic<bool>>(false);
    // The poll waits for answers for seconds, and a host name may wait for the name service.
    const ResolveIpv4Fn resolve =
        resolve_ && !IsIpv4Literal(host) ? resolve_ : ResolveIpv4Fn(ResolveIpv4);
    std::thread([request, host, resolve, cancel = cancelDiscovery_,
                 dialog = QPointer<NetworkOutputDialog>(this)]() mutable {
        ArtNetDiscovery found;
        if (!host.empty()) {
            std::uint32_t address = 0;
            if (std::string why = resolve(host, address); !why.empty())
                found.error = "cannot find the address of '" + host + "': " + why;
            request.address = address;
        }
        if (found.error.empty() && !cancel->load(std::memory_order_acquire))
            found = DiscoverArtNetNodes(request, cancel.get());
        // Delivered on the window thread, if the dialog is still there.
        QMetaObject::invokeMethod(
            qApp,
            [dialog, cancel, found = std::move(found)] {
                if (dialog && !cancel->load(std::memory_order_acquire))
                    dialog->showDiscovery(found);
            },
            Qt::QueuedConnection);
    }).detach();
}

void NetworkOutputDialog::showDiscovery(const ArtNetDiscovery& found) {
    discovering_ = false;
    discover_->setEnabled(true);
    found_ = found.nodes;
    nodes_->clear();
    for (const ArtNetNode& node : found_)
        nodes_->addItem(q(DescribeArtNetNode(node)));
    std::string note = !found.error.empty() ? found.error
                       : found_.empty()     ? "No node answered."
                       : found_.size() == 1 ? "1 node answered; choose it to send to it."
                                            : std::to_string(found_.size()) +
                                                  " nodes answered; choose one to send to it.";
    if (!found.note.empty())
        note += " (" + found.note + ")";
    discoveryNote_->setText(q(note));
}

void NetworkOutputDialog::onNodeChosen() {
    const int row = nodes_->currentRow();
    if (row < 0 || row >= static_cast<int>(found_.size()))
        return;
    const ArtNetNode& node = found_[static_cast<std::size_t>(row)];
    protocol_->setCurrentIndex(protocol_->findData(static_cast<int>(NetworkProtocol::ArtNet)));
    // A node polled on another port than Art-Net's keeps it.
    NetworkTarget typed;
    std::string port;
    if (ParseNetworkTarget(NetworkProtocol::ArtNet, target_->text().trimmed().toStdString() + "/0",
                           typed)
            .empty() &&
        typed.port != 0 && !broadcast_->isChecked())
        port = ":" + std::to_string(typed.port);
    target_->setText(q(FormatIpv4(node.address) + port));
    for (const ArtNetNodePort& p : node.ports) {
        if (p.canOutput) {
            universe_->setText(q(FormatNetSubUni(p.outputAddress)));
            break;
        }
    }
}

}  // namespace tarvolin
