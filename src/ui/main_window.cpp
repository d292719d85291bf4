// The main window: construction, its controls and menus, keys and closing.
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>

#include "dmx/speed_limit.h"
#include "engine/production_stages.h"
#include "platform/clock.h"
#include "platform/keyboard_services.h"
#include "ui/dmx_menus.h"
#include "ui/keyboard_keys.h"
#include "ui/main_window_internal.h"
#include "ui/qt_message_bus.h"
#include "ui/symptom_list_delegate.h"
#include "ui/symptom_list_model.h"

namespace tarvolin {

using namespace main_window;

namespace {
// The show a window drives: the one it is given, its devices' one, or none (the window then
// assembles its own).
Show* givenShow(const DesktopOptions& options) {
    if (options.show) {
        return options.show;
    }
    return options.devices ? options.devices->desktopShow() : nullptr;
}
}  // namespace

MainWindow::MainWindow(DesktopOptions options, QWidget* parent)
    : QMainWindow(parent),
      options_(std::move(options)),
      clock_(options_.clock ? options_.clock : &realClock()),
      ownShow_(givenShow(options_) ? nullptr
                                   : std::make_unique<Show>(*clock_, options_.programDirectory)),
      show_(ownShow_ ? *ownShow_ : *givenShow(options_)),
      table_(show_.table()),
      rowStates_(show_.rowStates()),
      records_(show_.records()),
      state_(show_.state()),
      djButtons_(show_.djButtons()),
      config_(show_.config()),
      log_(show_.log()) {
    // The speed tables the cycle limits with: the devices' own when they bring them.
    speed_ = options_.devices ? options_.devices->speedTables() : nullptr;
    if (!speed_) {
        speed_ = &show_.speedTables();
    }
    if (options_.stages) {
        show_.useStages(*options_.stages);
    }
    if (!options_.dialogs) {
        ownDialogs_ = std::make_unique<QtProjectFileDialogs>();
        options_.dialogs = ownDialogs_.get();
    }
    if (!options_.restarter) {
        ownRestarter_ = std::make_unique<CommandRestarter>();
        options_.restarter = ownRestarter_.get();
    }
    if (!options_.devices) {
        ownDevices_ = std::make_unique<DesktopDevices>();
        options_.devices = ownDevices_.get();
    }
    commandLineProject_ = withoutQuotes(options_.commandLineProject);
    bus_ = std::make_unique<QtMessageBus>(*this);
    if (!options_.keyboard) {
        noKeyboard_ = std::make_unique<NoKeyboardServices>();
        options_.keyboard = noKeyboard_.get();
    }
    keys_ = std::make_unique<KeyboardKeys>(*options_.keyboard, config_, *bus_);
    show_.setDebugRows(&debugRows_);
    // From here on the cycle's and the devices' messages reach this window.
    show_.attachBus(bus_.get());

    watchdog_.setInterval(kWatchdogMs);
    connect(&watchdog_, &QTimer::timeout, this, &MainWindow::watchdogTick);
    statisticsTimer2_.setSingleShot(true);
    connect(&statisticsTimer1_, &QTimer::timeout, this, [this] { statisticsTimerTick(1); });
    connect(&statisticsTimer2_, &QTimer::timeout, this, [this] { statisticsTimerTick(2); });
    messageTimer_.setSingleShot(true);
    messageTimer_.setInterval(kQueuedMessagesDelayMs);
    connect(&messageTimer_, &QTimer::timeout, this, &MainWindow::showQueuedMessages);

    setWindowTitle(QStringLiteral("Tarvolin"));
    qApp->installEventFilter(this);
    buildControls();
    buildMenus();
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    // A cycle or device thread waiting in a send must be released before the window waits for
    // that thread to end, or both would wait for each other.
    if (bus_) {
        bus_->shutDown();
    }
    show_.engine().stop();
    show_.attachBus(nullptr);
    // The rows go with this window; the show may outlive it.
    show_.setDebugRows(nullptr);
    {
        auto guard = table_.lock();
        ClearSymptomTable(*guard);
    }
    options_.devices->closeInterfaces();
}

MessageBus& MainWindow::bus() {
    return *bus_;
}

void MainWindow::logStatistic(const std::string& text) {
    log_.AppendStatisticText(text, "");
}

// --- Layout ------------------------------------------------------------------------------------

void MainWindow::buildControls() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("mainPanel"));
    setCentralWidget(central);

    model_ = new SymptomListModel(rowStates_, this);
    list_ = new QTableView(central);
    list_->setObjectName(QStringLiteral("symptomList"));
    list_->setModel(model_);
    list_->setItemDelegate(new SymptomListDelegate(list_));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setShowGrid(false);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(18);
    list_->horizontalHeader()->setHighlightSections(false);
    list_->setGeometry(du(6, 7, 275, 267));
    list_->horizontalHeader()->setMinimumSectionSize(16);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setColumnWidth(0, 16);
    list_->setColumnWidth(1, 140);
    list_->setColumnWidth(2, 150);
    list_->horizontalHeader()->setStretchLastSection(true);
    connect(list_, &QTableView::doubleClicked, this, [this] { onSetup(); });
    // The list repaints a changed bar's whole cell: measured against repainting only the strip
    // between the old and the new value, the many small regions cost more than they save.

    auto* symptoms = new QGroupBox(QStringLiteral("Modification of Music Attributes"), central);
    symptoms->setGeometry(du(6, 280, 214, 69));
    auto* program = new QGroupBox(QStringLiteral("Program "), central);
    program->setGeometry(du(225, 280, 56, 69));

    kinds_ = new QComboBox(central);
    kinds_->setObjectName(QStringLiteral("kindList"));
    kinds_->setGeometry(du(13, 295, 150, 12));
    kinds_->setMaxVisibleItems(24);

    auto button = [&](const char* caption, const char* name, QRect where,
                      void (MainWindow::*slot)()) {
        auto* b = new QPushButton(QString::fromUtf8(caption), central);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(where);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto* add = button("+ Add", "add", du(167, 294, 47, 15), &MainWindow::onAdd);
    add->setDefault(true);
    button("- Remove", "remove", du(13, 311, 47, 15), &MainWindow::onRemove);
    button("Reset", "reset", du(64, 311, 47, 15), &MainWindow::onReset);
    button("Copy", "copy", du(115, 311, 47, 15), &MainWindow::onCopy);
    button("Move Up", "moveUp", du(167, 311, 47, 15), &MainWindow::onMoveUp);
    button("Remove All", "removeAll", du(13, 328, 47, 15), &MainWindow::onRemoveAll);
    button("Scene Reset", "sceneReset", du(64, 328, 47, 15), &MainWindow::onSceneReset);
    button("Setup", "setup", du(115, 328, 47, 15), &MainWindow::onSetup);
    button("Move Down", "moveDown", du(167, 328, 47, 15), &MainWindow::onMoveDown);
    runButton_ = button("RUN", "run", du(232, 294, 41, 15), &MainWindow::onRun);
    fixedButton_ = button("Fixed DMX", "fixedDmx", du(232, 311, 41, 15), &MainWindow::onFixedDmx);
    blackoutButton_ = button("Blackout", "blackout", du(232, 328, 41, 15), &MainWindow::onBlackout);

    status1_ = new QLabel(central);
    status1_->setGeometry(du(9, 349, 217, 7));
    status2_ = new QLabel(central);
    status2_->setGeometry(du(236, 349, 51, 7));

    central->setMinimumSize(du(0, 0, 287, 360).size());
    resize(du(0, 0, 287, 360).size() + QSize(0, 24));
}

void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    auto add = [&](QMenu* menu, const char* caption, void (MainWindow::*slot)()) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(file, "New Project", &MainWindow::onNewProject);
    add(file, "Open Project", &MainWindow::onOpenProject);
    add(file, "Insert Project", &MainWindow::onInsertProject);
    QAction* save = file->addAction(QStringLiteral("Save Project"));
    connect(save, &QAction::triggered, this, [this] { onSaveProject(); });
    QAction* saveAs = file->addAction(QStringLiteral("Save Project As..."));
    connect(saveAs, &QAction::triggered, this, [this] { onSaveProjectAs(); });
    file->addSeparator();
    QAction* close = file->addAction(QStringLiteral("Close"));
    connect(close, &QAction::triggered, this, &QWidget::close);

    configMenu_ = menuBar()->addMenu(QStringLiteral("Configuration"));
    dmxMenus_ = new DmxMenus(*configMenu_, this);
    dmxMenus_->onOtherCommand = [this](int command) {
        if (options_.channelWindowCommand) {
            options_.channelWindowCommand(command);
            return;
        }
        onChannelWindowCommand(command);
    };
    dmxMenus_->onCommandDone = [this](int command) { onDmxMenuCommand(command); };
    keys_->addMenuItems(*configMenu_);
    buildReserveInputItem();
    buildDmxWindowMenus();

    windowsMenu_ = menuBar()->addMenu(QStringLiteral("Windows"));
    sceneAction_ = windowsMenu_->addAction(QStringLiteral("Scene Setting"));
    sceneAction_->setCheckable(true);
    sceneAction_->setShortcut(QKeySequence(Qt::Key_F4));
    connect(sceneAction_, &QAction::triggered, this, &MainWindow::onSceneSetting);
    addAction(sceneAction_);
    buildAudioMenu();
    buildMonitoringMenus();
    helpMenu_ = menuBar()->addMenu(QStringLiteral("Help"));
    buildToolMenus();

    // Escape closes the window like its close box; Enter adds the chosen kind ("+ Add" is the
    // window's default button).
    auto* escape = new QAction(this);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(escape, &QAction::triggered, this, &QWidget::close);
    addAction(escape);
    // Function keys reach the main window from every window of the program: F3 opens the audio
    // settings, F5..F12 toggle DJ buttons 1..8 (F10 included, which the platform treats as a
    // system key).
    auto request = [this](Qt::Key key, std::intptr_t w, std::intptr_t selector) {
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::ApplicationShortcut);
        connect(action, &QAction::triggered, this, [this, w, selector] {
            bus_->send(Message{kMsgRequest, w, selector, {}, nullptr});
        });
        addAction(action);
    };
    request(Qt::Key_F3, 0x41, 3);
    const Qt::Key djKeys[] = {Qt::Key_F5, Qt::Key_F6,  Qt::Key_F7,  Qt::Key_F8,
                              Qt::Key_F9, Qt::Key_F10, Qt::Key_F11, Qt::Key_F12};
    for (int i = 0; i < 8; ++i) {
        request(djKeys[i], i, 2);
    }
    auto* enter = new QAction(this);
    enter->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    connect(enter, &QAction::triggered, this, &MainWindow::onAdd);
    addAction(enter);
}

void MainWindow::setTitle(const std::string& title) {
    setWindowTitle(q(title));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || config_.numKeyboard == 0 || !watched->isWidgetType()) {
        return QMainWindow::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (!(key->modifiers() & Qt::KeypadModifier)) {
        return QMainWindow::eventFilter(watched, event);
    }
    std::intptr_t w = -1;
    if (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9) {
        w = key->key() - Qt::Key_0;
    } else if (key->key() == Qt::Key_Asterisk) {
        w = 0x6A;
    } else if (key->key() == Qt::Key_Period || key->key() == Qt::Key_Comma) {
        w = 0x6E;
    } else if (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus) {
        // Keypad plus raises the system volume, minus lowers it; held, they keep stepping.
        keys_->stepVolume(key->key() == Qt::Key_Plus);
        return true;
    }
    if (w < 0) {
        return QMainWindow::eventFilter(watched, event);
    }
    // The key is taken here, so it does not travel on to the focused widget.
    if (key->isAutoRepeat()) {
        return true;
    }
    bus_->send(Message{kMsgRequest, w, 6, {}, nullptr});
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    shutDown();
    QMainWindow::closeEvent(event);
}

}  // namespace tarvolin
