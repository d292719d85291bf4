// The main window: construction, its controls and menus, keys and closing.
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "dmx/speed_limit.h"
#include "engine/production_stages.h"
#include "platform/clock.h"
#include "platform/keyboard_services.h"
#include "platform/user_messages.h"
#include "scenes/windows/stage_view.h"
#include "ui/dmx_menus.h"
#include "ui/graph_windows.h"
#include "ui/keyboard_keys.h"
#include "ui/main_window_internal.h"
#include "ui/notice_area.h"
#include "ui/qt_message_bus.h"
#include "ui/symptom_level_bars.h"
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
    connect(keys_.get(), &KeyboardKeys::tempoTapped, this, &MainWindow::tapTempo);
    show_.setDebugRows(&debugRows_);
    // From here on the cycle's and the devices' messages reach this window.
    show_.attachBus(bus_.get());
    show_.setRealtimeGrant(options_.realtime);

    watchdog_.setInterval(kWatchdogMs);
    connect(&watchdog_, &QTimer::timeout, this, &MainWindow::watchdogTick);
    statisticsTimer2_.setSingleShot(true);
    connect(&statisticsTimer1_, &QTimer::timeout, this, [this] { statisticsTimerTick(1); });
    connect(&statisticsTimer2_, &QTimer::timeout, this, [this] { statisticsTimerTick(2); });
    messageTimer_.setSingleShot(true);
    messageTimer_.setInterval(kQueuedMessagesDelayMs);
    connect(&messageTimer_, &QTimer::timeout, this, &MainWindow::showQueuedMessages);
    soundWatch_.setInterval(kSoundWatchMs);
    connect(&soundWatch_, &QTimer::timeout, this, [this] { options_.devices->superviseSound(); });

    setWindowTitle(QStringLiteral("Tarvolin"));
    qApp->installEventFilter(this);
    buildControls();
    buildMenus();
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    // The graph windows and the stage view read the show's snapshot until they go; as children of
    // this window they would otherwise go after the show.
    delete graphs_;
    graphs_ = nullptr;
    delete stage_;
    stage_ = nullptr;
    // A cycle or device thread waiting in a send must be released before the window waits for
    // that thread to end, or both would wait for each other.
    stopRemoteControl();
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
    list_->setWordWrap(false);
    list_->verticalHeader()->hide();
    // Rows and columns follow the font: the kind names are never elided, the level bars take
    // what the window gives the last column.
    const QFontMetrics metrics = list_->fontMetrics();
    list_->verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
    list_->horizontalHeader()->setHighlightSections(false);
    list_->horizontalHeader()->setMinimumSectionSize(metrics.height());
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    int longestKind = 0;
    for (const SymptomKindInfo& info : kSymptomCatalogue) {
        longestKind = std::max(
            longestKind,
            metrics.horizontalAdvance(QStringLiteral("00. ") + QString::fromUtf8(info.name)));
    }
    const int cellPadding = 2 * list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    list_->setColumnWidth(0, metrics.height() + 4);
    list_->setColumnWidth(1, longestKind + cellPadding);
    list_->setColumnWidth(
        2, metrics.horizontalAdvance(QStringLiteral("colour-wheel.sc")) + cellPadding);
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setMinimumHeight(8 * list_->verticalHeader()->defaultSectionSize());
    connect(list_, &QTableView::doubleClicked, this, [this] { onSetup(); });
    levelBars_ = new SymptomLevelBars(*list_, *model_);

    notices_ = new NoticeArea(central);

    auto* symptoms = new QGroupBox(QStringLiteral("Modification of Music Attributes"), central);
    auto* program = new QGroupBox(QStringLiteral("Program "), central);
    auto* symptomGrid = new QGridLayout(symptoms);
    auto* programColumn = new QVBoxLayout(program);

    kinds_ = new QComboBox(symptoms);
    kinds_->setObjectName(QStringLiteral("kindList"));
    kinds_->setMaxVisibleItems(24);
    kinds_->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    auto button = [&](QWidget* parent, const char* caption, const char* name,
                      void (MainWindow::*slot)()) {
        auto* b = new QPushButton(QString::fromUtf8(caption), parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    symptomGrid->addWidget(kinds_, 0, 0, 1, 3);
    auto* add = button(symptoms, "+ Add", "add", &MainWindow::onAdd);
    add->setDefault(true);
    symptomGrid->addWidget(add, 0, 3);
    symptomGrid->addWidget(button(symptoms, "- Remove", "remove", &MainWindow::onRemove), 1, 0);
    symptomGrid->addWidget(button(symptoms, "Reset", "reset", &MainWindow::onReset), 1, 1);
    symptomGrid->addWidget(button(symptoms, "Copy", "copy", &MainWindow::onCopy), 1, 2);
    symptomGrid->addWidget(button(symptoms, "Move Up", "moveUp", &MainWindow::onMoveUp), 1, 3);
    symptomGrid->addWidget(button(symptoms, "Remove All", "removeAll", &MainWindow::onRemoveAll), 2,
                           0);
    symptomGrid->addWidget(button(symptoms, "Scene Reset", "sceneReset", &MainWindow::onSceneReset),
                           2, 1);
    symptomGrid->addWidget(button(symptoms, "Setup", "setup", &MainWindow::onSetup), 2, 2);
    symptomGrid->addWidget(button(symptoms, "Move Down", "moveDown", &MainWindow::onMoveDown), 2,
                           3);
    runButton_ = button(program, "RUN", "run", &MainWindow::onRun);
    fixedButton_ = button(program, "Fixed DMX", "fixedDmx", &MainWindow::onFixedDmx);
    blackoutButton_ = button(program, "Blackout", "blackout", &MainWindow::onBlackout);
    // The program buttons keep one width whatever their changing captions say.
    int programWidth = 0;
    for (const char* caption :
         {"RUN", "Stop", "Run", "Fixed DMX", "Run DMX", "Blackout", "DMX ON"}) {
        programWidth = std::max(
            programWidth, runButton_->fontMetrics().horizontalAdvance(QString::fromUtf8(caption)));
    }
    for (QPushButton* b : {runButton_, fixedButton_, blackoutButton_}) {
        b->setMinimumWidth(programWidth + 4 * b->fontMetrics().averageCharWidth());
        programColumn->addWidget(b);
    }
    programColumn->addStretch(1);

    status1_ = new QLabel(central);
    status2_ = new QLabel(central);

    auto* commands = new QHBoxLayout;
    commands->addWidget(symptoms, 1);
    commands->addWidget(program, 0);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(status1_, 1);
    statusRow->addWidget(status2_, 0);
    auto* column = new QVBoxLayout(central);
    column->addWidget(list_, 1);
    column->addWidget(notices_, 0);
    column->addLayout(commands, 0);
    column->addLayout(statusRow, 0);

    // The first size shows the whole first columns and a useful part of the level bars.
    const int listWidth = list_->columnWidth(0) + list_->columnWidth(1) + list_->columnWidth(2) +
                          metrics.horizontalAdvance(QStringLiteral("MMMMMMMM")) +
                          list_->verticalScrollBar()->sizeHint().width() + 2 * list_->frameWidth();
    const QSize wanted = central->sizeHint().expandedTo(
        QSize(listWidth + column->contentsMargins().left() + column->contentsMargins().right(), 0));
    resize(wanted.width(), wanted.height() + 4 * list_->verticalHeader()->defaultSectionSize());
}

void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    auto add = [&](QMenu* menu, const char* caption, void (MainWindow::*slot)()) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(file, "&New Project", &MainWindow::onNewProject);
    add(file, "&Open Project", &MainWindow::onOpenProject);
    add(file, "&Insert Project", &MainWindow::onInsertProject);
    QAction* save = file->addAction(QStringLiteral("&Save Project"));
    connect(save, &QAction::triggered, this, [this] { onSaveProject(); });
    QAction* saveAs = file->addAction(QStringLiteral("Save Project &As..."));
    connect(saveAs, &QAction::triggered, this, [this] { onSaveProjectAs(); });
    file->addSeparator();
    QAction* close = file->addAction(QStringLiteral("&Close"));
    connect(close, &QAction::triggered, this, &QWidget::close);

    configMenu_ = menuBar()->addMenu(QStringLiteral("&Configuration"));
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
    buildLinkMenu();
    buildDmxWindowMenus();
    buildRemoteMenu();

    windowsMenu_ = menuBar()->addMenu(QStringLiteral("&Windows"));
    sceneAction_ = windowsMenu_->addAction(QStringLiteral("&Scene Setting"));
    sceneAction_->setCheckable(true);
    sceneAction_->setShortcut(QKeySequence(Qt::Key_F4));
    connect(sceneAction_, &QAction::triggered, this, &MainWindow::onSceneSetting);
    addAction(sceneAction_);
    buildAudioMenu();
    buildMonitoringMenus();
    buildGraphMenus();
    buildDjMenu();
    buildTempoMenu();
    helpMenu_ = menuBar()->addMenu(QStringLiteral("&Help"));
    buildToolMenus();

    // Escape is left to what is open (a drop-down, a dialog): as a shortcut of this window it
    // also fired while the kind list was open and ended the show. Enter adds the chosen kind
    // ("+ Add" is the window's default button).
    // Function keys reach the main window from every window of the program: F3 opens the audio
    // settings, F5..F12 toggle DJ buttons 1..8 (F10 included, which the platform treats as a
    // system key).
    auto request = [this](Qt::Key key, int w, RequestSelector selector) {
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::ApplicationShortcut);
        connect(action, &QAction::triggered, this, [this, w, selector] {
            bus_->send(Message{Request{selector, w}});
        });
        addAction(action);
    };
    request(Qt::Key_F3, RequestKey::AudioSetting, RequestSelector::Key);
    const Qt::Key djKeys[] = {Qt::Key_F5, Qt::Key_F6,  Qt::Key_F7,  Qt::Key_F8,
                              Qt::Key_F9, Qt::Key_F10, Qt::Key_F11, Qt::Key_F12};
    for (int i = 0; i < 8; ++i) {
        request(djKeys[i], i, RequestSelector::ToggleDjButton);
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
    int w = -1;
    if (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9) {
        w = key->key() - Qt::Key_0;
    } else if (key->key() == Qt::Key_Asterisk) {
        w = RequestKey::KeypadMultiply;
    } else if (key->key() == Qt::Key_Period || key->key() == Qt::Key_Comma) {
        w = RequestKey::KeypadDecimal;
    } else if (key->key() == Qt::Key_Slash) {
        if (!key->isAutoRepeat())
            tapTempo();
        return true;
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
    bus_->send(Message{Request{RequestSelector::Keypad, w}});
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A running show is only ended on purpose; stopped or paused, the window closes at once.
    if (!shutDownDone_ && engineStarted_ && !state_.paused.load() &&
        userMessages().show("The show is running. Stop the show and quit?", "Tarvolin",
                            MessageIcon::Question, MessageButtons::YesNo) != MessageAnswer::Yes) {
        event->ignore();
        return;
    }
    shutDown();
    QMainWindow::closeEvent(event);
}

}  // namespace tarvolin
