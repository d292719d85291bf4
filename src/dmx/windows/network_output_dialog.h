// One network output, added or edited from the Network Output window: the protocol, the receiver
// (an address or host name, an optional port; sACN also multicast through a chosen interface),
// the universe (an Art-Net port-address as a number or Net.Sub.Uni), the window of the frame it
// sends, the sACN priority and whether it is on. "Discover" asks the Art-Net nodes who they are on
// a thread of its own and lists those that answer; choosing one takes its address and universe.
// Window thread; modal.
#pragma once

#include <QDialog>
#include <atomic>
#include <memory>
#include <vector>

#include "dmx/artnet_discovery.h"
#include "dmx/network_output.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace tarvolin {

class NetworkOutputDialog final : public QDialog {
    Q_OBJECT
public:
    // `resolve` finds a node's address for a unicast discovery (on the discovery's thread).
    NetworkOutputDialog(const NetworkOutputConfig& config, int defaultPriority,
                        ResolveIpv4Fn resolve, QWidget* parent = nullptr);
    ~NetworkOutputDialog() override;

    // The output as the fields give it, once OK accepted them.
    const NetworkOutputConfig& config() const { return config_; }
    // Reads the fields into config(); "" when they are an output, else what is wrong, and
    // faultyField() is the field to mend.
    std::string readFields();
    QWidget* faultyField() const { return faulty_; }

    // Where discovery awaits the answers and for how long (tests use a free port).
    void setDiscoveryListen(std::uint16_t port, std::chrono::milliseconds time) {
        listenPort_ = port;
        listenTime_ = time;
    }
    bool discovering() const { return discovering_; }

    QComboBox& protocolBox() const { return *protocol_; }
    QLineEdit& targetEdit() const { return *target_; }
    QCheckBox& multicastBox() const { return *multicast_; }
    QComboBox& interfaceBox() const { return *interface_; }
    QLineEdit& universeEdit() const { return *universe_; }
    QSpinBox& firstChannelBox() const { return *first_; }
    QSpinBox& channelCountBox() const { return *count_; }
    QSpinBox& priorityBox() const { return *priority_; }
    QCheckBox& enabledBox() const { return *enabled_; }
    QPushButton& discoverButton() const { return *discover_; }
    QCheckBox& broadcastBox() const { return *broadcast_; }
    QListWidget& nodeList() const { return *nodes_; }
    QLabel& discoveryLabel() const { return *discoveryNote_; }
    QLabel& errorLabel() const { return *error_; }
    QPushButton& okButton() const { return *ok_; }

private:
    void onOk();
    void onDiscover();
    void onNodeChosen();
    void showDiscovery(const ArtNetDiscovery& found);
    void updateFields();

    NetworkOutputConfig config_;
    ResolveIpv4Fn resolve_;
    NetworkProtocol shownProtocol_;  // the protocol the universe field is written for
    QComboBox* protocol_;
    QLineEdit* target_;
    QCheckBox* multicast_;
    QComboBox* interface_;
    QLineEdit* universe_;
    QSpinBox* first_;
    QSpinBox* count_;
    QSpinBox* priority_;
    QCheckBox* enabled_;
    QWidget* discoveryGroup_;
    QPushButton* discover_;
    QCheckBox* broadcast_;
    QListWidget* nodes_;
    QLabel* discoveryNote_;
    QLabel* error_;
    QPushButton* ok_;
    QWidget* faulty_ = nullptr;

    std::vector<ArtNetNode> found_;
    // The running discovery's cancel flag, shared with its thread, which may outlive the
    // dialog (a slow name service): closing the dialog never waits for it.
    std::shared_ptr<std::atomic<bool>> cancelDiscovery_;
    bool discovering_ = false;
    std::uint16_t listenPort_ = kArtNetPort;
    std::chrono::milliseconds listenTime_{3000};
};

// How the listing and the dialog write an output's receiver and universe: "10.0.0.5:6455",
// "multicast"; "0.0.3" (Art-Net) or "7".
std::string NetworkTargetText(const NetworkOutputConfig& config);
std::string NetworkUniverseText(const NetworkOutputConfig& config);

}  // namespace tarvolin
