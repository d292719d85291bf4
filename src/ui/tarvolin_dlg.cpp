/*
 * Runs the main window: it builds the controls and menus, edits the symptom table on behalf of the
 * user, loads and saves projects, starts and stops the engine, and answers the messages that
 * arrive over the bus. List commands change the locked table first and then repeat the change in
 * the list model, so that list row r stays table entry r + 1. The cycle shares state_, the table,
 * the row states and the DJ buttons with this window, which is why table access goes through a
 * guard. Initialise follows construction and fills in configuration, devices and start project in
 * a fixed order. ShutDown saves before it empties the table and releases blocked senders before it
 * waits for the engine.
 */
#include "ui/tarvolin_dlg.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio/audio_analysis.h"
#include "dmx/interface_menus.h"
#include "dmx/lpt_output.h"
#include "dmx/usb_dmx_interface.h"
#include "engine/production_stages.h"
#include "persistence/settings_file.h"
#include "platform/clock.h"
#include "platform/user_messages.h"
#include "scenes/scene_files.h"
#include "scenes/windows/scena.h"
#include "symptoms/symptom_catalogue.h"
#include "symptoms/windows/scene_edit_request.h"
#include "symptoms/windows/setting_link.h"
#include "ui/dmx_menus.h"
#include "ui/message_box.h"
#include "ui/process_priority.h"
#include "ui/progres_extra.h"
#include "ui/qt_message_bus.h"
#include "ui/symptom_list_delegate.h"
#include "ui/symptom_list_model.h"

namespace tarvolin {

namespace {
// The cycle has to set the alive flag at least once in this period. Because a tick clears the flag
// and the next one tests it, a stopped cycle is reported between one and two periods after its
// last sign, so after 8 to 16 seconds.
constexpr int kWatchdogMs = 8000;
// Short delay that lets Initialise return to the event loop before the first queued box opens.
constexpr int kQueuedMessagesDelayMs = 100;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Dialog units of the window's layout onto pixels.
QRect du(int x, int y, int w, int h) {
    // One unit is 1.75 pixels, with the fraction cut off. Position and size are scaled separately,
    // so a right edge can be a pixel short: x 13 and width 47 become 22 and 82, which ends at 104,
    // while 60 units alone would give 105.
    auto sx = [](int v) { return static_cast<int>(v * 1.75); };
    auto sy = [](int v) { return static_cast<int>(v * 1.75); };
    return QRect(sx(x), sy(y), sx(w), sy(h));
}

// A kind outside the catalogue gives an empty name instead of an access past the table, so its
// caption is just the number and the dot.
std::string kindName(int kind) {
    return kind >= 0 && kind < kSymptomKinds
               ? kSymptomCatalogue[static_cast<std::size_t>(kind)].name
               : "";
}

// Number 3 gives "3. " followed by the kind's name. snprintf cuts a longer text to 95 characters
// and still ends it with a zero.
std::string rowCaption(int number, int kind) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%d. %s", number, kindName(kind).c_str());
    return buffer;
}

// A driver without interfaces and a port opener without ports: the menus of a program that runs
// without USB-DMX512 or parallel-port hardware support.
class NoFtdiDriver final : public FtdiDriver {
public:
    // Finding no device is reported as success with an empty list, so that the menus are built
    // normally and not treated as a driver failure.
    FtdiStatus enumerate(std::vector<FtdiDeviceInfo>& out) override {
        out.clear();
        return kFtdiOk;
    }
    // Leaves the device pointer untouched; the status is the caller's sign that there is nothing
    // to use.
    FtdiStatus open(int, std::unique_ptr<FtdiDevice>&) override { return kFtdiDeviceNotFound; }
};

class NoParallelPorts final : public ParallelPortOpener {
public:
    // A null port is the answer for whichever address is asked for.
    std::unique_ptr<ParallelPort> open(std::int32_t) override { return nullptr; }
};

// Removes all quotation marks, also those inside the text, so a quoted path from the command line
// can be used directly as a file name.
std::string withoutQuotes(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    return text;
}
}  // namespace

// Takes the services the caller supplied and creates a default for those left empty. The
// initialisers of clock_ and log_ read members set before them, so the class must declare
// options_, clock_ and log_ in this order. Devices, configuration and project are left to
// Initialise.
CTarvolinDlg::CTarvolinDlg(DesktopOptions options, QWidget* parent)
    : QMainWindow(parent),
      options_(std::move(options)),
      clock_(options_.clock ? options_.clock : &realClock()),
      log_(options_.programDirectory, *clock_) {
    // In this and the next three blocks the own... member keeps the default object alive, while
    // the rest of the class uses the plain pointer in options_ without caring who owns the object.
    if (!options_.stages) {
        ownStages_ = std::make_unique<ProductionStages>();
        options_.stages = ownStages_.get();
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
    // The default does not touch the count itself, because OnReset uses this path once the engine
    // has been started; it leaves a request in the shared state instead.
    if (!options_.resetAnalysisCycleCount) {
        options_.resetAnalysisCycleCount = [this] { state_.analysisResetRequested = true; };
    }
    commandLineProject_ = withoutQuotes(options_.commandLineProject);
    // The bus comes before the environment and the reloader, since both take its address. The
    // environment holds plain pointers to members of this window, which therefore must outlive the
    // engine's use of them.
    bus_ = std::make_unique<QtMessageBus>(*this);
    CycleEnvironment env;
    env.clock = clock_;
    env.stages = options_.stages;
    env.bus = bus_.get();
    env.log = &log_;
    env.djButtons = &djButtons_;
    env.symptoms.table = &table_;
    env.symptoms.rows = &rowStates_;
    env.symptoms.shared = options_.shared;
    reloader_ = std::make_unique<MessageBusReloaderHost>(*bus_);
    // Gives the reloader a valid starting time before any project is loaded; loadProject sets it
    // again after each successful read.
    reloader_->setProjectLoadTime(clock_->localTime());
    env.symptoms.reloader = reloader_.get();
    cycleEnv_ = env;
    engine_ = std::make_unique<Engine>(state_, env);

    // Only the interval is set here. The watchdog starts with OnRun, because before that there is
    // no cycle that could give a sign of life.
    watchdog_.setInterval(kWatchdogMs);
    connect(&watchdog_, &QTimer::timeout, this, &CTarvolinDlg::WatchdogTick);
    messageTimer_.setSingleShot(true);
    messageTimer_.setInterval(kQueuedMessagesDelayMs);
    connect(&messageTimer_, &QTimer::timeout, this, &CTarvolinDlg::ShowQueuedMessages);

    setWindowTitle(QStringLiteral("Tarvolin"));
    // Installed on the application object, so eventFilter sees key presses for the other windows
    // of the program too. The destructor has to take it off again.
    qApp->installEventFilter(this);
    buildControls();
    buildMenus();
}

// Repeats the stopping steps for a window that is destroyed without having been closed. After a
// normal close ShutDown has already run, so the bus and the engine must accept being stopped
// twice.
CTarvolinDlg::~CTarvolinDlg() {
    qApp->removeEventFilter(this);
    // A cycle or device thread waiting in a send must be released before the window waits for
    // that thread to end, or both would wait for each other.
    if (bus_) {
        bus_->shutDown();
    }
    if (engine_) {
        engine_->stop();
    }
    {
        // The table is emptied after the engine has stopped. The block ends before the interfaces
        // are closed, so the lock is not held during that call.
        auto guard = table_.lock();
        ClearSymptomTable(*guard);
    }
    options_.devices->closeInterfaces();
}

MessageBus& CTarvolinDlg::bus() {
    return *bus_;
}

// The text goes in as the label and the value stays empty; other callers use the same log function
// with a label and a value.
void CTarvolinDlg::logStatistic(const std::string& text) {
    log_.AppendStatisticText(text, "");
}

// --- Layout ------------------------------------------------------------------------------------

void CTarvolinDlg::buildControls() {
    // The controls are placed at fixed positions without a layout object, so enlarging the window
    // does not move or stretch them.
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("mainPanel"));
    setCentralWidget(central);

    // The model writes the row buttons' states into rowStates_, and the constructor gave the same
    // object to the cycle's environment. This is how a click on a row button reaches the cycle.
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
    // The clicked index is ignored: the double click has already made its row the current one, and
    // OnSetup reads the current row.
    connect(list_, &QTableView::doubleClicked, this, [this] { OnSetup(); });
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

    // Creates and connects one button. The pointer is returned for those whose caption changes
    // later; the others are reached through their parent or object name.
    auto button = [&](const char* caption, const char* name, QRect where,
                      void (CTarvolinDlg::*slot)()) {
        auto* b = new QPushButton(QString::fromUtf8(caption), central);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(where);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto* add = button("+ Add", "add", du(167, 294, 47, 15), &CTarvolinDlg::OnAdd);
    // Qt lets Enter press a default button only inside a QDialog, and this is a QMainWindow. Enter
    // works here through the separate action at the end of buildMenus.
    add->setDefault(true);
    button("- Remove", "remove", du(13, 311, 47, 15), &CTarvolinDlg::OnRemove);
    button("Reset", "reset", du(64, 311, 47, 15), &CTarvolinDlg::OnReset);
    button("Copy", "copy", du(115, 311, 47, 15), &CTarvolinDlg::OnCopy);
    button("Move Up", "moveUp", du(167, 311, 47, 15), &CTarvolinDlg::OnMoveUp);
    button("Remove All", "removeAll", du(13, 328, 47, 15), &CTarvolinDlg::OnRemoveAll);
    button("Scene Reset", "sceneReset", du(64, 328, 47, 15), &CTarvolinDlg::OnSceneReset);
    button("Setup", "setup", du(115, 328, 47, 15), &CTarvolinDlg::OnSetup);
    button("Move Down", "moveDown", du(167, 328, 47, 15), &CTarvolinDlg::OnMoveDown);
    // These three pointers are kept because the caption names what the next click will do and so
    // changes with the state.
    runButton_ = button("RUN", "run", du(232, 294, 41, 15), &CTarvolinDlg::OnRun);
    fixedButton_ = button("Fixed DMX", "fixedDmx", du(232, 311, 41, 15), &CTarvolinDlg::OnFixedDmx);
    blackoutButton_ =
        button("Blackout", "blackout", du(232, 328, 41, 15), &CTarvolinDlg::OnBlackout);

    status1_ = new QLabel(central);
    status1_->setGeometry(du(9, 349, 217, 7));
    status2_ = new QLabel(central);
    status2_->setGeometry(du(236, 349, 51, 7));

    // 287 by 360 units are 502 by 630 pixels. The window itself opens 24 pixels higher, at 502 by
    // 654, to leave room for the menu bar.
    central->setMinimumSize(du(0, 0, 287, 360).size());
    resize(du(0, 0, 287, 360).size() + QSize(0, 24));
}

void CTarvolinDlg::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    // Takes handlers without parameters that return nothing, which is why the two save commands
    // below are connected through lambdas: they return a SaveResult.
    auto add = [&](QMenu* menu, const char* caption, void (CTarvolinDlg::*slot)()) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(file, "New Project", &CTarvolinDlg::OnNewProject);
    add(file, "Open Project", &CTarvolinDlg::OnOpenProject);
    add(file, "Insert Project", &CTarvolinDlg::OnInsertProject);
    QAction* save = file->addAction(QStringLiteral("Save Project"));
    connect(save, &QAction::triggered, this, [this] { OnSaveProject(); });
    QAction* saveAs = file->addAction(QStringLiteral("Save Project As..."));
    connect(saveAs, &QAction::triggered, this, [this] { OnSaveProjectAs(); });
    file->addSeparator();
    QAction* close = file->addAction(QStringLiteral("Close"));
    // Goes through closeEvent, so the menu, Escape and the close box all end in the same ShutDown.
    connect(close, &QAction::triggered, this, &QWidget::close);

    configMenu_ = menuBar()->addMenu(QStringLiteral("Configuration"));
    dmxMenus_ = new DmxMenus(*configMenu_, this);
    // Commands that DmxMenus does not handle itself are passed out to the owner of the channel
    // windows, if there is one.
    dmxMenus_->onOtherCommand = [this](int command) {
        if (options_.channelWindowCommand) {
            options_.channelWindowCommand(command);
        }
    };
    dmxMenus_->onCommandDone = [this](int command) { onDmxMenuCommand(command); };

    sceneAction_ = menuBar()->addAction(QStringLiteral("Scene Setting"));
    sceneAction_->setCheckable(true);
    sceneAction_->setShortcut(QKeySequence(Qt::Key_F4));
    connect(sceneAction_, &QAction::triggered, this, &CTarvolinDlg::OnSceneSetting);
    addAction(sceneAction_);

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
        // The action only sends a message, so a function key takes the same way through
        // handleMessage and onRequest as a request from another window.
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::ApplicationShortcut);
        // w and selector are captured by value, because the helper has long returned when the key
        // is pressed.
        connect(action, &QAction::triggered, this, [this, w, selector] {
            bus_->send(Message{kMsgRequest, w, selector, {}, nullptr});
        });
        addAction(action);
    };
    request(Qt::Key_F3, 0x41, 3);
    const Qt::Key djKeys[] = {Qt::Key_F5, Qt::Key_F6,  Qt::Key_F7,  Qt::Key_F8,
                              Qt::Key_F9, Qt::Key_F10, Qt::Key_F11, Qt::Key_F12};
    // The request carries the index, counted from 0: F5 sends 0, F7 sends 2 and F12 sends 7, all
    // with selector 2.
    for (int i = 0; i < 8; ++i) {
        request(djKeys[i], i, 2);
    }
    auto* enter = new QAction(this);
    // Qt has separate codes for the main Return key and the keypad's Enter, so both are listed.
    // eventFilter lets the keypad's Enter pass, which keeps this shortcut working with the numeric
    // keyboard switched on.
    enter->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    connect(enter, &QAction::triggered, this, &CTarvolinDlg::OnAdd);
    addAction(enter);
}

void CTarvolinDlg::setTitle(const std::string& title) {
    setWindowTitle(q(title));
}

// --- Selection ---------------------------------------------------------------------------------

int CTarvolinDlg::selectionMark() const {
    // The current row is not the same as the selection: a row can be current without being
    // selected, as after Initialise. -1 means that there is no current row.
    const QModelIndex current = list_->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

std::vector<int> CTarvolinDlg::selectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    // Qt gives the selected rows in no promised order, and removeRowsFrom depends on ascending
    // numbers.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Replaces the whole selection by the given rows and makes the last of them current. With an empty
// list the selection is cleared and the current row stays where it was.
void CTarvolinDlg::selectRows(const std::vector<int>& rows) {
    QItemSelectionModel* selection = list_->selectionModel();
    selection->clearSelection();
    for (int r : rows) {
        selection->select(model_->index(r, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (!rows.empty()) {
        // NoUpdate moves the current row without touching the selection just built.
        selection->setCurrentIndex(model_->index(rows.back(), 0), QItemSelectionModel::NoUpdate);
    }
}

// Makes sure that an open setting window does not point to a row that is about to shift. It
// returns false only when the user cancels; true means the caller may go on. With fromRow -1 the
// window must close whichever row it edits.
bool CTarvolinDlg::CloseSettingFirst(int fromRow) {
    if (!setting_ || !setting_->exists() || setting_->editedRow() < 0) {
        return true;
    }
    // Rows above the change keep their numbers, so their window may stay open. For an insertion at
    // row 5 an edited row 3 is left alone, while an edited row 5 has to close.
    if (fromRow >= 0 && setting_->editedRow() < fromRow) {
        return true;
    }
    // Yes applies the changes before the window goes, No drops them, and Cancel keeps the window
    // and stops the caller's command.
    if (setting_->changed()) {
        const MessageAnswer answer = userMessages().show(
            "Apply symptom " + setting_->title().toStdString() + " ?", "Symptom changed",
            MessageIcon::Question, MessageButtons::YesNoCancel);
        if (answer == MessageAnswer::Cancel) {
            return false;
        }
        if (answer == MessageAnswer::Yes) {
            setting_->apply();
        }
    }
    setting_->destroyWindow();
    return true;
}

// --- List commands -----------------------------------------------------------------------------

void CTarvolinDlg::OnAdd() {
    // Inserts the chosen kind before the current row. With the empty last row current this
    // appends, and without a current row it appends as well, because r is then set to n.
    const int kind = kinds_->currentIndex();
    int r = selectionMark();
    const int n = model_->symptomRows();
    if (r < 0) {
        r = n;
    } else if (r > n) {
        r = 0;
    }
    if (kind < 0 || kind >= kSymptomKinds) {
        list_->setFocus();
        return;
    }
    // A full table refuses the command without a message.
    if (n >= kMaxSymptoms) {
        return;
    }
    if (!CloseSettingFirst(r)) {
        userMessages().inform("At first close Symptom Setting dialog.", "");
        return;
    }
    int number = 0;
    bool added = false;
    {
        // The counter is read before AddSymptom and under the same lock, so the caption gets the
        // number as it stood before this insertion, and no other thread can change it in between.
        auto guard = table_.lock();
        number = guard->symptomCounter;
        added = AddSymptom(*guard, r, static_cast<SymptomType>(kind));
    }
    // The list follows only if the table took the symptom; otherwise the rows and entries would no
    // longer match.
    if (added) {
        model_->insertSymptomRow(r, q(rowCaption(number, kind)), QString());
    }
    list_->setFocus();
}

// Expects ascending row numbers. With 5 symptoms and rows 1, 3 and 4 selected, it removes row 1,
// the rest become 2 and 3, then it removes row 2, the rest becomes 2, and it removes row 2 again.
void CTarvolinDlg::removeRowsFrom(const std::vector<int>& initiallySelected) {
    std::vector<int> selected = initiallySelected;
    int r = -1;
    while (!selected.empty()) {
        r = selected.front();
        // The empty row cannot be removed. It is the last row, so in an ascending list nothing can
        // follow it and the loop may end.
        if (model_->isEmptyRow(r)) {
            break;
        }
        {
            // The guard lives only in this block, so the cycle is not held up while the list
            // repaints.
            auto guard = table_.lock();
            RemoveSymptom(*guard, r);
        }
        model_->removeSymptomRow(r);
        // The rows below moved up by one and stay selected.
        selected.erase(selected.begin());
        for (int& s : selected) {
            --s;
        }
    }
    list_->setFocus();
    // Selects the row that moved into the place of the last removed one, or the empty row if there
    // is none. In the example above r is 2 and two symptoms remain, so row 2, now the empty row,
    // is selected. -1 means that nothing was selected at the start.
    if (r >= 0) {
        selectRows({std::min(r, model_->symptomRows())});
    }
}

void CTarvolinDlg::OnRemove() {
    const std::vector<int> rows = selectedRows();
    if (rows.empty()) {
        return;
    }
    // Closes the window for any edited row, since the selection may lie above it, below it or on
    // it.
    if (!CloseSettingFirst(-1)) {
        userMessages().inform("At first close Symptom Setting dialog.", "");
        return;
    }
    removeRowsFrom(rows);
}

// Clears the list side alone; the callers empty the table themselves.
void CTarvolinDlg::insertEmptyRowOnly() {
    model_->clearRows();
}

void CTarvolinDlg::OnRemoveAll() {
    if (userMessages().show("Do you want remove all symptoms?", "Confirmation",
                            MessageIcon::Question, MessageButtons::YesNo) != MessageAnswer::Yes) {
        return;
    }
    // Closed without asking to apply changes, because the symptom being edited is about to
    // disappear.
    if (setting_ && setting_->exists()) {
        setting_->destroyWindow();
    }
    {
        auto guard = table_.lock();
        ClearSymptomTable(*guard);
    }
    insertEmptyRowOnly();
}

void CTarvolinDlg::OnReset() {
    if (userMessages().show("Do you want clear all symptoms settings?", "Confirmation",
                            MessageIcon::Question, MessageButtons::YesNo) != MessageAnswer::Yes) {
        return;
    }
    {
        auto guard = table_.lock();
        const int n = guard->count();
        // Entries count from 1 and list rows from 0. Passing the entry's own kind back keeps the
        // symptom what it is and resets just its settings.
        for (int e = 1; e <= n; ++e) {
            ResetSymptomDefaults(guard->entry(e), guard->entry(e).kind);
        }
    }
    for (int r = 0; r < model_->symptomRows(); ++r) {
        model_->setTarget(r, QString());
    }
    // Averages, Time Reloaders and start delays count from here again. Before the first RUN the
    // cycle does not run and the count is reset in place; while it runs the cycle's owner resets
    // it on its own thread.
    if (!engineStarted_) {
        state_.analysis.cycleCount = 0;
    } else if (options_.resetAnalysisCycleCount) {
        options_.resetAnalysisCycleCount();
    }
}

void CTarvolinDlg::OnSceneReset() {
    for (int r : selectedRows()) {
        if (!model_->isEmptyRow(r)) {
            // The lock is taken for one row at a time and ends with this block, before the list is
            // changed.
            auto guard = table_.lock();
            ClearSlotTarget(*guard, r);
        }
        model_->setTarget(r, QString());
    }
}

// Opens the settings of the current row; other selected rows play no part.
void CTarvolinDlg::OnSetup() {
    const int r = selectionMark();
    if (r < 0 || model_->isEmptyRow(r)) {
        userMessages().inform("You must select symtpom from Active Music Symptoms.", "Setup");
        return;
    }
    // There is one setting window for all symptoms, so the one in use has to close before it can
    // show another row. A cancel has been the user's own answer and needs no further message.
    if (!CloseSettingFirst(-1)) {
        return;
    }
    // The link is made at first use and then reused. ownSetting_ owns it, while setting_ is the
    // pointer the rest of the code tests.
    if (!setting_) {
        ownSetting_ = MakeSymptomSettingLink(*this);
        setting_ = ownSetting_.get();
    }
    setting_->open(r);
}

// Copies the current symptom to row r + offset, counted before the insertion, and reports whether
// a copy was made. From row 3, offset 1 puts it at row 4, right below the source; offset -1 puts
// it at row 2 and pushes the source to row 4; offset 2 puts it at row 5, behind the next symptom.
// The two move commands then delete the source.
bool CTarvolinDlg::copyCommand(int offset) {
    const int r = selectionMark();
    if (r < 0 || model_->isEmptyRow(r) || selectedRows().empty()) {
        return false;
    }
    selectRows({r});
    const int n = model_->symptomRows();
    // This also stops moves at the ends: moving up from row 0 gives -1, and moving down from the
    // last symptom gives n + 1. A full table refuses moves too, since a move needs room for a copy
    // for a moment.
    if (n >= kMaxSymptoms || r + offset < 0 || r + offset > n) {
        return false;
    }
    if (!CloseSettingFirst(r)) {
        userMessages().inform("At first close Symptom Setting dialog.", "");
        return false;
    }
    const int destination = r + offset;
    CopyResult result;
    QString target;
    int kind = 0;
    {
        // Kind and target are read before the copy goes in, because a copy above the source shifts
        // it and row(r) would then be a different entry. The last argument of CopySymptom is true
        // for a plain copy and false for a move.
        auto guard = table_.lock();
        kind = guard->row(r).kind;
        target = q(guard->row(r).targetName);
        result = CopySymptom(*guard, r, offset, offset == 1);
    }
    if (!result.done) {
        return false;
    }
    model_->insertSymptomRow(destination, q(rowCaption(result.shownNumber, kind)), target);
    return true;
}

void CTarvolinDlg::OnCopy() {
    copyCommand(1);
    list_->setFocus();
}

void CTarvolinDlg::OnMoveUp() {
    // The row is noted before the copy, because inserting a row above it makes Qt move the current
    // index along with the source.
    const int r = selectionMark();
    if (copyCommand(-1)) {
        // The source moved one row down when the copy went in above it.
        const int source = r + 1;
        {
            auto guard = table_.lock();
            RemoveSymptom(*guard, source);
        }
        model_->removeSymptomRow(source);
        // The copy went in at r - 1, and removing the source below it does not change that number.
        selectRows({r - 1});
    }
    list_->setFocus();
}

void CTarvolinDlg::OnMoveDown() {
    // With offset 2 the copy lands below the source, so the source is still at r. Removing it
    // moves the copy from r + 2 to r + 1, the row selected afterwards.
    const int r = selectionMark();
    if (copyCommand(2)) {
        {
            auto guard = table_.lock();
            RemoveSymptom(*guard, r);
        }
        model_->removeSymptomRow(r);
        selectRows({r + 1});
    }
    list_->setFocus();
}

// --- Program buttons ---------------------------------------------------------------------------

void CTarvolinDlg::startWatchdog() {
    // Drops whatever is left of a running period, so the cycle gets the full time from this
    // moment.
    watchdog_.stop();
    watchdog_.start(kWatchdogMs);
}

// Serves three cases: the first click starts the engine, and later clicks switch between pause and
// running. engineStarted_ stays set during a pause, so the engine is started once.
void CTarvolinDlg::OnRun() {
    if (!engineStarted_) {
        engineStarted_ = true;
        state_.paused = false;
        // With startTimer off the window behaves as running without starting the engine's timer. A
        // failed start is logged, and the watchdog still begins to look for a sign of life.
        if (options_.startTimer && !engine_->StartEngine()) {
            logStatistic("Engine timer could not be started.");
        }
        runButton_->setText(QStringLiteral("Stop"));
        startWatchdog();
        return;
    }
    if (!state_.paused.load()) {
        state_.paused = true;
        runButton_->setText(QStringLiteral("Run"));
        // The watchdog rests for the whole pause, and the branch below gives it a fresh period on
        // resuming.
        watchdog_.stop();
    } else {
        state_.paused = false;
        runButton_->setText(QStringLiteral("Stop"));
        startWatchdog();
    }
}

void CTarvolinDlg::OnFixedDmx() {
    // Any state other than off counts as held, so the click releases the output even if the state
    // is no longer kHoldCapture.
    if (state_.holdState.load() == kHoldOff) {
        state_.holdState = kHoldCapture;
        fixedButton_->setText(QStringLiteral("Run DMX"));
    } else {
        state_.holdState = kHoldOff;
        fixedButton_->setText(QStringLiteral("Fixed DMX"));
    }
}

void CTarvolinDlg::OnBlackout() {
    // Tested against off, as for the fixed output: from any other state the click brings the
    // output back.
    const bool on = state_.blackoutState.load() == kBlackoutOff;
    state_.blackoutState = on ? kBlackoutOn : kBlackoutOff;
    blackoutButton_->setText(on ? QStringLiteral("DMX ON") : QStringLiteral("Blackout"));
}

}  // namespace tarvolin

namespace tarvolin {

// --- Projects ----------------------------------------------------------------------------------

void CTarvolinDlg::rebuildList(const ProjectReadInfo& info, bool insert) {
    if (!insert) {
        model_->clearRows();
    }
    // Entries count from 1, so entry 4 becomes row 3. The model accepts rows up to its present
    // length, so the reader has to supply the rows in ascending order. On an insert the existing
    // rows stay and move down as needed.
    for (const SymptomListRow& row : info.rows) {
        model_->insertSymptomRow(row.entry - 1, q(row.caption), q(row.targetName));
    }
}

// Common way for opening, inserting, the start project and a project opened by the cycle. It does
// not ask about unsaved changes; callers that want this do so first. On failure it returns false,
// and path, title and list stay as they were, though a setting window has been closed.
bool CTarvolinDlg::loadProject(const std::string& path, bool insert, bool fromOpenDialog) {
    if (setting_ && setting_->exists()) {
        setting_->destroyWindow();
    }
    ProjectReadOptions read;
    read.insert = insert;
    read.fromOpenDialog = fromOpenDialog;
    ProjectReadInfo info;
    if (!LoadProject(path, read, table_, records_, &info)) {
        return false;
    }
    // An inserted project becomes part of the current one, which keeps its own path and title.
    if (!insert) {
        projectPath_ = path;
        setTitle(ProjectWindowTitle(path));
    }
    rebuildList(info, insert);
    publishDjButtons();
    // Time Reloaders measure from the moment the project was read.
    reloader_->setProjectLoadTime(clock_->localTime());
    if (!info.statisticText.empty()) {
        logStatistic(info.statisticText);
    }
    return true;
}

// The cycle reads the buttons from djButtons_, not from records_, so a change in the records takes
// effect only after this copy.
void CTarvolinDlg::publishDjButtons() {
    djButtons_.with(
        [this](std::array<DjButton, kDjButtons>& buttons, int&) { buttons = records_.djButtons; });
}

bool CTarvolinDlg::saveProject(const std::string& path) {
    setTitle(ProjectWindowTitle(path));
    return SaveProject(path, table_, records_);
}

void CTarvolinDlg::OnNewProject() {
    if (AskSaveChanges() == SaveResult::Cancelled) {
        return;
    }
    if (setting_ && setting_->exists()) {
        setting_->destroyWindow();
    }
    // The records are reset before the buttons are published, otherwise the cycle would go on with
    // those of the former project.
    ResetRecordsForNewProject(records_);
    publishDjButtons();
    {
        auto guard = table_.lock();
        ClearSymptomTable(*guard);
    }
    insertEmptyRowOnly();
    // An empty path makes the next Save ask for a file name.
    projectPath_.clear();
    setTitle("Tarvolin - New Project");
}

void CTarvolinDlg::OnOpenProject() {
    if (AskSaveChanges() == SaveResult::Cancelled) {
        return;
    }
    const std::optional<std::string> path = options_.dialogs->openProject(this);
    if (!path) {
        return;
    }
    // The last argument tells the reader that the user picked the file in the dialog, unlike the
    // start project and projects opened by the cycle.
    if (!loadProject(*path, false, true)) {
        userMessages().inform("File don\u2018t exist.", "Load");
    }
}

// Asks nothing about unsaved changes, since the current project is kept and added to.
void CTarvolinDlg::OnInsertProject() {
    const std::optional<std::string> path = options_.dialogs->openProject(this);
    if (!path) {
        return;
    }
    if (!loadProject(*path, true, true)) {
        userMessages().inform("File don\u2018t exist.", "Load");
    }
}

CTarvolinDlg::SaveResult CTarvolinDlg::OnSaveProject() {
    // There is no path after New Project and after a start with the last project, so Save then
    // works as Save As.
    if (projectPath_.empty()) {
        return OnSaveProjectAs();
    }
    return saveProject(projectPath_) ? SaveResult::Saved : SaveResult::Failed;
}

CTarvolinDlg::SaveResult CTarvolinDlg::OnSaveProjectAs() {
    const std::optional<std::string> path = options_.dialogs->saveProjectAs(this);
    if (!path) {
        return SaveResult::Cancelled;
    }
    if (!saveProject(*path)) {
        return SaveResult::Failed;
    }
    userMessages().inform("Project saved", "Project");
    // Set after a successful write, so following a failed one the plain Save still goes to the
    // former file.
    projectPath_ = *path;
    setTitle(ProjectWindowTitle(*path));
    return SaveResult::Saved;
}

CTarvolinDlg::SaveResult CTarvolinDlg::AskSaveChanges() {
    switch (userMessages().show("Do you like save changes?", "Save project", MessageIcon::Question,
                                MessageButtons::YesNoCancel)) {
        case MessageAnswer::Yes: {
            const SaveResult saved = OnSaveProject();
            return saved == SaveResult::Cancelled ? SaveResult::Cancelled : SaveResult::Saved;
        }
        case MessageAnswer::No:
            return SaveResult::NotSaved;
        // Any other answer counts as Cancel, the result on which New and Open stop before changing
        // anything.
        default:
            return SaveResult::Cancelled;
    }
}

// --- Start-up and shut-down --------------------------------------------------------------------

void CTarvolinDlg::QueueMessage(const std::string& text, const std::string& title) {
    // Stores the message without starting the timer; Initialise starts it at its end if something
    // has been queued.
    queued_.emplace_back(text, title);
}

void CTarvolinDlg::ShowQueuedMessages() {
    messageTimer_.stop();
    // The list is taken first: a box's own event loop must not show the same message again.
    const auto messages = std::move(queued_);
    // A container that was moved from is valid, but its content is not specified, so it is emptied
    // explicitly.
    queued_.clear();
    for (const auto& [text, title] : messages) {
        userMessages().inform(text, title);
    }
}

// Measures how long a 20 ms sleep really takes and chooses the output mode from it. From 17 to 23
// ms gives kOutputMode256; a sleep of 31 ms, for example, gives kOutputMode380. interfaceEnabled_
// must be known before, because the warning is written only if an interface is in use.
void CTarvolinDlg::runTimingTest() {
    const std::int64_t before = clock_->counter();
    clock_->sleepMs(20);
    const double elapsed = clock_->counterToMs(clock_->counter() - before);
    int mode = kOutputMode256;
    if (elapsed < 17.0 || elapsed > 23.0) {
        mode = kOutputMode380;
        if (interfaceEnabled_ != 0) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "This Windows has bad timing. Is used standard bigger latency. Time per "
                          "20 is %3.2f ms",
                          elapsed);
            if (config_.warningsOn) {
                QueueMessage(text, "Windows Timing");
            }
            logStatistic(std::string(text) + "\n");
        }
    }
    // A mode set in the configuration wins over the measurement; 0 leaves the choice to the test.
    if (config_.outputMode != 0) {
        mode = config_.outputMode;
    }
    engine_->SetOutputMode(mode);
    log_.AppendStatistic("Real Run Mode =", mode);
}

void CTarvolinDlg::buildDmxMenus() {
    usb_ = options_.devices->usbInterface();
    const InterfaceList* list = options_.devices->interfaceList();
    static const InterfaceList kNoInterfaces{};
    // Without a real interface the menus still need an object to work on, so one is built over the
    // driver that finds nothing. The list is dropped too, so that it cannot describe devices this
    // object does not have.
    if (!usb_) {
        noFtdi_ = std::make_unique<NoFtdiDriver>();
        ownUsb_ = std::make_unique<UsbDmxInterface>(*noFtdi_, *clock_);
        usb_ = ownUsb_.get();
        list = nullptr;
    }
    lpt_ = options_.devices->lptOutput();
    if (!lpt_) {
        noPorts_ = std::make_unique<NoParallelPorts>();
        ownLpt_ = std::make_unique<LptOutput>(*noPorts_);
        lpt_ = ownLpt_.get();
        // The devices' own output received the configured port earlier in Initialise; this
        // replacement has to be told separately.
        lpt_->SelectLptPort(config_.parallelPort);
    }
    // A mode picked in the menu goes straight to the engine. The current mode is read from state_
    // to show the right item checked.
    interfaceMenus_ = std::make_unique<InterfaceMenus>(
        *usb_, [this](OutputMode mode, int) { engine_->SetOutputMode(mode); });
    interfaceMenus_->Build(list ? *list : kNoInterfaces, state_.outputMode.load());
    dmxMenus_->Show(*interfaceMenus_, *lpt_);
}

void CTarvolinDlg::onDmxMenuCommand(int command) {
    if (command == kLptMenuNone || command == kLptMenu378 || command == kLptMenu278) {
        // The chosen port is what "config.dat" keeps at the end.
        config_.parallelPort = lpt_->lptPortSetting;
        return;
    }
    // The mode has already reached the engine through the callback given to InterfaceMenus, so
    // nothing is left to do.
    if (command == InterfaceMenus::kMode256 || command == InterfaceMenus::kMode380 ||
        command == InterfaceMenus::kMode512 || command == InterfaceMenus::kMode18) {
        return;
    }
    // Remaining commands may have changed the interface in use, so its state is read again.
    interfaceEnabled_ = usb_->interfaceEnabled.load();
}

// Brings the constructed window into its working state. The order matters: the configuration is
// needed by the devices, the opened interfaces by the timing test, the test's mode by the menus,
// and the cleared table and filled kind list come before the first project.
void CTarvolinDlg::Initialise() {
    // 2: the window placement of the last run.
    {
        SettingsFile settings;
        settings.load(SettingsFile::PathIn(options_.programDirectory));
        if (const auto placement = ReadWindowPlacement(settings, "WindowPos_Main")) {
            const QRect area(placement->left, placement->top, placement->right - placement->left,
                             placement->bottom - placement->top);
            // An empty or reversed area is ignored, and the window keeps the size from
            // buildControls.
            if (area.width() > 0 && area.height() > 0) {
                setGeometry(area);
            }
        }
    }
    // 4: the list's columns are set up with the controls; full-row selection.
    // 5: no blackout; the Blackout button's tip.
    state_.blackoutState = kBlackoutOff;
    blackoutButton_->setToolTip(QStringLiteral("Set DMX output to OFF"));
    // 6, 7: the start-up log and the configuration.
    startLog_ = "START";
    if (ReadConfig(options_.programDirectory, config_) == ConfigReadResult::Missing) {
        startLog_ += "Config don't exist.\n";
    }
    // Modes above 4 fall back to 0, which leaves the choice to the timing test.
    if (config_.outputMode > 4) {
        config_.outputMode = 0;
    }
    log_.setInterval(config_.statisticsInterval);
    // 0 is exempt from the warning, while values such as 1 to 4 bring it up.
    if (config_.statisticsInterval != 0 && config_.statisticsInterval < 5) {
        userMessages().inform("Statistic is fast!", "Statistic");
    }
    // 8, 9: parallel port and the USB-DMX512 interfaces.
    options_.devices->selectParallelPort(config_.parallelPort);
    // The result is used further down by the timing test and by the message about a missing
    // interface.
    interfaceEnabled_ = options_.devices->openInterfaces(config_);
    // 10: the sound input.
    options_.devices->startSound(
        config_,
        [this](const std::string& text, const std::string& title) { QueueMessage(text, title); },
        startLog_);
    // Without analysis settings the configured values have nothing to act on and are passed over.
    if (AudioGainSettings* gain = options_.devices->analysisSettings()) {
        ApplyConfigToAnalysis(config_, *gain);
    }
    // 11: the start-up log.
    logStatistic("Program spusten. \n" + startLog_);
    startLog_.clear();
    // 13, 14: interfaces and timing.
    log_.AppendStatistic("Interface connect: ", interfaceEnabled_);
    runTimingTest();
    // 12: the interface and port menus, after the timing test so they show its mode checked.
    buildDmxMenus();
    // 15: no interface connected.
    if (interfaceEnabled_ == 0) {
        if (config_.warningsOn) {
            QueueMessage("Interface USB-DMX512 isn\u2019t connected.", "Interface");
        } else {
            QueueMessage(
                "The lights controller is not connected. Connect a compatible USB-DMX512 "
                "interface or the LPT switch box; the program's help page tells more.",
                "Interface");
        }
    }
    // 17: engine tables.
    {
        auto guard = table_.lock();
        ClearTableAtStartUp(*guard);
    }
    state_.slotAverage.fill(0.0f);
    // 18: the kinds in code order.
    kinds_->clear();
    // OnAdd turns the list index directly into a SymptomType, so the names must stay in catalogue
    // order and the box must not be sorted.
    for (const SymptomKindInfo& info : kSymptomCatalogue) {
        kinds_->addItem(QString::fromUtf8(info.name));
    }
    // 19, 20: the start project.
    const std::string startPath = commandLineProject_.empty()
                                      ? options_.programDirectory + "/" + kLastProjectName
                                      : commandLineProject_;
    // If the start project cannot be read the list is left with its empty row. The question about
    // the last project comes up only for a file from the command line; if that project fails as
    // well, the list simply stays empty.
    if (!loadProject(startPath, false, false)) {
        insertEmptyRowOnly();
        if (!commandLineProject_.empty()) {
            const MessageAnswer answer =
                userMessages().show("File '" + startPath + "' don't exist \n\nOpen last project?",
                                    "Open Project", MessageIcon::Question, MessageButtons::YesNo);
            if (answer == MessageAnswer::Yes) {
                loadProject(options_.programDirectory + "/" + kLastProjectName, false, false);
            }
        }
    }
    // Forgetting the path makes Save ask for a name, so the user's work does not go by mistake to
    // the file that ShutDown overwrites at each end.
    if (commandLineProject_.empty()) {
        projectPath_.clear();
        setTitle("Tarvolin - Last project");
    }
    // 21.
    log_.AppendStatisticText("Project file: ", projectPath_);
    char values[160];
    std::snprintf(values, sizeof values, "%d %d %d %d %d %d %d ", config_.soundDevice,
                  config_.inputLine, config_.inputVolume, config_.autoVolume, config_.warningsOn,
                  config_.statisticsInterval, config_.autoRun);
    log_.AppendStatisticText("Parametry po inicializaci:", values);
    // 22: the selection mark on the empty row.
    list_->selectionModel()->setCurrentIndex(model_->index(model_->symptomRows(), 0),
                                             QItemSelectionModel::NoUpdate);
    // 24, 25.
    RaiseProcessPriority();
    // Comes after the project and the output mode are in place, since OnRun may start the engine
    // at once.
    if (config_.autoRun) {
        OnRun();
    }
    // 27.
    if (!queued_.empty()) {
        messageTimer_.start();
    }
}

void CTarvolinDlg::ShutDown() {
    // Closing can be requested more than once, and a second pass would save the table after it had
    // been emptied below.
    if (shutDownDone_) {
        return;
    }
    shutDownDone_ = true;
    // 1: the last project, then the configuration only if that worked.
    emit shutDownStep(QStringLiteral("last.tvl"));
    // Must come before setCount(0), or the last project would be written without symptoms.
    if (SaveProject(options_.programDirectory + "/" + kLastProjectName, table_, records_)) {
        emit shutDownStep(QStringLiteral("config.dat"));
        WriteConfig(options_.programDirectory, config_);
    }
    char values[160];
    std::snprintf(values, sizeof values, "S.Card=%d, Input=%d, InputVol=%d, AutoVol=%d, Mode=%d",
                  config_.soundDevice, config_.inputLine, config_.inputVolume, config_.autoVolume,
                  config_.outputMode);
    log_.AppendStatisticText("Config at the end: ", values);
    emit shutDownStep(QStringLiteral("placement"));
    {
        SettingsFile settings;
        const std::string settingsPath = SettingsFile::PathIn(options_.programDirectory);
        // The file is read first so that storing the placement changes this entry and keeps the
        // others.
        settings.load(settingsPath);
        WindowPlacement placement;
        const QRect area = geometry();
        placement.left = area.left();
        placement.top = area.top();
        // Computed from the width because QRect::right() is one less than left + width. With left
        // 100 and width 502 this stores 602, and Initialise gets 502 back; with right() the window
        // would lose a pixel at each run.
        placement.right = area.left() + area.width();
        placement.bottom = area.top() + area.height();
        StoreWindowPlacement(settings, "WindowPos_Main", placement);
        settings.save(settingsPath);
    }
    logStatistic("--------------------------\n");
    logStatistic("End of Running.\n");
    // 2..4.
    statisticsTimer1_.stop();
    statisticsTimer2_.stop();
    // Stopped before the engine, so that the missing signs of life during shut-down are not
    // reported as a failure.
    watchdog_.stop();
    {
        auto guard = table_.lock();
        // The cycle may still be running here; with a count of 0 it finds no entries to work on.
        guard->setCount(0);
    }
    // 5..7. No message is handled from here on: a thread blocked in a send (the cycle opening a
    // project, the DMX input with a frame) is released, so waiting for it to end cannot hang.
    bus_->shutDown();
    emit shutDownStep(QStringLiteral("devices"));
    // Input and engine end before the parallel port is switched off, so that a cycle still running
    // does not meet a port already shut.
    options_.devices->switchDmxInputOff();
    engine_->stop();
    clock_->sleepMs(30);
    options_.devices->parallelPortOff();
}

bool CTarvolinDlg::eventFilter(QObject* watched, QEvent* event) {
    // Qt passes a key press first to the native window object and then to the focused widget, and
    // a filter on the application sees both. Reacting to widgets alone keeps one press from being
    // sent twice.
    if (event->type() != QEvent::KeyPress || config_.numKeyboard == 0 || !watched->isWidgetType()) {
        return QMainWindow::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    // Digits of the main keyboard lack this modifier and go on to the focused widget as usual.
    if (!(key->modifiers() & Qt::KeypadModifier)) {
        return QMainWindow::eventFilter(watched, event);
    }
    // -1 stands for a key that is not handled here. With Num Lock off the keypad gives cursor
    // keys, which end up in this case and pass through.
    std::intptr_t w = -1;
    if (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9) {
        w = key->key() - Qt::Key_0;
    } else if (key->key() == Qt::Key_Asterisk) {
        // onRequest tests for this same value to switch the fixed output.
        w = 0x6A;
    } else if (key->key() == Qt::Key_Period || key->key() == Qt::Key_Comma) {
        // The decimal key gives a point or a comma depending on the keyboard layout.
        w = 0x6E;
    }
    if (w < 0) {
        return QMainWindow::eventFilter(watched, event);
    }
    // The key is taken here, so it does not travel on to the focused widget.
    if (key->isAutoRepeat()) {
        // Repeats of a held key are swallowed but not sent, so holding the key down counts as one
        // request.
        return true;
    }
    bus_->send(Message{kMsgRequest, w, 6, {}, nullptr});
    return true;
}

void CTarvolinDlg::closeEvent(QCloseEvent* event) {
    // Runs while the window and its members are still complete, as saving the placement needs the
    // geometry.
    ShutDown();
    QMainWindow::closeEvent(event);
}

// --- Engine messages ---------------------------------------------------------------------------

std::intptr_t CTarvolinDlg::handleMessage(const Message& message) {
    // The result is what a waiting sender gets back. It matters for the project request, where 1
    // means loaded, and for the reload notice; the other messages answer 0.
    switch (message.id) {
        case kMsgFailure:
            onFailure(message.wParam, message.lParam);
            return 0;
        case kMsgRequest:
            onRequest(message.wParam, message.lParam);
            return 0;
        case kMsgCaptureError:
            log_.AppendStatisticText("OnErrorMessage: ", message.text);
            return 0;
        case kMsgSavedFile:
            onSavedFile(message.wParam, message.text);
            return 0;
        case kMsgOpenGraph:
            return 0;
        case kMsgCycleDone:
            CycleDisplay();
            return 0;
        case kMsgDmxFrame:
            onDmxFrame(message);
            return 0;
        case kMsgOpenProject:
            // Replaces the current project without a question about unsaved changes, because the
            // sender is waiting for the result.
            return loadProject(message.text, false, false) ? 1 : 0;
        case kMsgReloadNotice:
            return HandleReloadMessage(message, table_, userMessages());
        default:
            return 0;
    }
}

void CTarvolinDlg::CycleDisplay() {
    SceneWindowInputs scene;
    if (sceneWindow_) {
        // The scene window's inputs take part only once it has been created; until then the update
        // gets a null pointer.
        scene = sceneWindow_->liveInputs();
    }
    const CycleReport report = CycleDisplayUpdate(state_, sceneWindow_ ? &scene : nullptr);
    // Applied with each finished cycle, so a changed master switch takes effect on the rows at the
    // next report at the latest.
    model_->applyMasterSwitch();
    model_->setLevels(report.slotDisplay);
}

// Shows the box without blocking: open() returns at once, messages go on arriving, and a later one
// can cancel the box. What follows the user's answer is in the finished handler. Callers test
// errorBox_ first, so one error box is shown at a time.
void CTarvolinDlg::showErrorBox(const QString& text, const char* restartLogText,
                                bool restartWatchdog) {
    auto* box = new CMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    errorBox_ = box;
    const bool autoRestart = config_.autoRestart != 0;
    box->Prepare(text,
                 autoRestart ? CMessageBox::kStyleAutoRestart : CMessageBox::kStyleIconInformation);
    // Copied into a string that the handler owns, since it runs long after this function has
    // returned.
    const std::string logText = restartLogText;
    connect(box, &QDialog::finished, this, [this, logText, restartWatchdog](int result) {
        // The configuration is read again at this moment. OK leads to a restart only with
        // automatic restart on, and the watchdog then stays off; in the other cases it resumes if
        // the caller asked for that.
        if (result == CMessageBox::kOk && config_.autoRestart != 0) {
            logStatistic(logText);
            if (!options_.restarter->restart()) {
                logStatistic("Restart request failed.");
            }
            return;
        }
        if (restartWatchdog) {
            startWatchdog();
        }
    });
    box->open();
}

void CTarvolinDlg::onFailure(std::intptr_t type, std::intptr_t detail) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "Message (1-usb, 3-thread, 2-close, 4-input, 5-cable reconnect): %d, "
                  "Specifikace: %d",
                  static_cast<int>(type), static_cast<int>(detail));
    logStatistic(line);
    // Types 1 and 3 share one box, so while either is open the other is only logged. Type 2 takes
    // this box away again, and type 5 does the same for the input box of type 4.
    switch (type) {
        case 1:
            if (!errorBox_) {
                showErrorBox(QStringLiteral("USB communication error.\n Please reconect USB or "
                                            "restart system.\n"),
                             "Restart PC! - USB error", false);
            }
            break;
        case 2:
            if (errorBox_) {
                errorBox_->cancelFromOutside();
            }
            break;
        case 3:
            if (!errorBox_) {
                // true makes the watchdog resume after the box, because WatchdogTick stopped it
                // before reporting this failure.
                showErrorBox(QStringLiteral("Main Thread Run Error.\n Please try reconect USB or "
                                            "restart system.\n"),
                             "Restart PC! - thread error", true);
            }
            break;
        case 4:
            if (!inputBox_) {
                auto* box = new CMessageBox(this);
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->setWindowModality(Qt::WindowModal);
                inputBox_ = box;
                box->Prepare(QStringLiteral("No signal input. Now is used alternative input "
                                            "(mic).\nPlease check input cable!"),
                             CMessageBox::kStyleOkCancel);
                connect(box, &QDialog::finished, this, [this, box](int result) {
                    // Cancel from the user means going back to the main input. A box closed by the
                    // returning signal ends with a cancel too, and the property tells the two
                    // apart.
                    if (result == CMessageBox::kCancel &&
                        !box->property("closedBySignal").toBool() && options_.selectMainInput) {
                        options_.selectMainInput();
                    }
                });
                box->open();
            }
            break;
        case 5:
            if (inputBox_) {
                // Has to be set before the cancel, since the finished handler may run inside that
                // call.
                inputBox_->setProperty("closedBySignal", true);
                inputBox_->cancelFromOutside();
            }
            break;
        default:
            break;
    }
}

void CTarvolinDlg::WatchdogTick() {
    // Reads and clears the flag in one step; with two separate steps a sign set by the cycle in
    // between would be lost.
    if (state_.aliveFlag.exchange(false)) {
        // Timing extremes restart with each watchdog period.
        state_.resetTimingExtremes();
        return;
    }
    // Stopped so that one hang is reported once and not again at each period. The message is
    // posted, so this tick does not wait for its handling.
    watchdog_.stop();
    bus_->post(Message{kMsgFailure, 3, 0, {}, nullptr});
}

// Distributes requests by selector: 6 for keypad keys, 3 and 4 for windows, 1, 2 and 5 straight to
// the DJ side. Any other selector means that row w should refresh its target text.
void CTarvolinDlg::onRequest(std::intptr_t w, std::intptr_t selector) {
    switch (selector) {
        case 6:
            if (w == 0x6A) {
                OnFixedDmx();
                return;
            }
            if (w == 0x6E || w == 0x6B || w == 0x6D) {
                if (w == 0x6E && options_.djRequest) {
                    options_.djRequest(static_cast<int>(w), static_cast<int>(selector));
                }
                return;
            }
            // Remaining keypad keys continue with selector 2, the one the function keys use.
            // Keypad 3 therefore makes the same request as F8, whose index is 3.
            if (options_.djRequest) {
                options_.djRequest(static_cast<int>(w), 2);
            }
            return;
        case 3:
            if (w == 0x53) {
                OnSceneSetting();
                return;
            }
            if (options_.djRequest) {
                options_.djRequest(static_cast<int>(w), static_cast<int>(selector));
            }
            return;
        case 4:
            // For this selector w is an address, not a key or a row.
            onSceneEditRequest(w);
            return;
        case 1:
        case 2:
        case 5:
            if (options_.djRequest) {
                options_.djRequest(static_cast<int>(w), static_cast<int>(selector));
            }
            return;
        default: {
            // Refresh the scene column of row w from its entry's target.
            const int row = static_cast<int>(w);
            // The number comes from outside and may name the empty row or a row that no longer
            // exists, neither of which has an entry behind it.
            if (row < 0 || row >= model_->symptomRows()) {
                return;
            }
            std::string target;
            {
                // The name is copied under the lock, and the list is updated after the lock has
                // ended.
                auto guard = table_.lock();
                target = guard->row(row).targetName;
            }
            model_->setTarget(row, q(target));
            return;
        }
    }
}

void CTarvolinDlg::onSavedFile(std::intptr_t kind, const std::string& name) {
    std::vector<int> entries;
    {
        // The lock covers just the search. It must be free again before the question opens, or the
        // cycle would wait until the user answers.
        auto guard = table_.lock();
        for (int e = 1; e <= guard->count(); ++e) {
            if (guard->entry(e).targetName == name) {
                entries.push_back(e);
            }
        }
    }
    if (entries.empty()) {
        return;
    }
    char question[600];
    std::snprintf(question, sizeof question,
                  "Scene/Chase '%s' is used in project. Update all symptoms?", name.c_str());
    if (userMessages().show(question, "Auto update symptoms", MessageIcon::Question,
                            MessageButtons::YesNo) != MessageAnswer::Yes) {
        return;
    }
    for (int e : entries) {
        // Files are read without the table's lock; only the copy into the entry holds it.
        if (kind == 1) {
            SceneData scene{};
            if (!LoadScene(name, scene)) {
                userMessages().inform("Scene not found: " + name, "Scene reload");
                continue;
            }
            auto guard = table_.lock();
            // The table may have changed during the question and the reading, so the entry must
            // still exist and still use this name. Otherwise the data would land in an unrelated
            // symptom.
            if (e <= guard->count() && guard->entry(e).targetName == name) {
                guard->entry(e).scene = scene;
            }
        } else if (kind == 2) {
            auto chase = std::make_unique<ChaseData>();
            if (!LoadChase(name, *chase)) {
                userMessages().inform("Chase not found: " + name, "Chase reload");
                continue;
            }
            auto guard = table_.lock();
            // Same check as for scenes, for the same reason.
            if (e <= guard->count() && guard->entry(e).targetName == name) {
                guard->entry(e).chase = *chase;
            }
        }
    }
}

// --- Scene setting window ----------------------------------------------------------------------

void CTarvolinDlg::OnSceneSetting() {
    // The window is created at first use and then kept, hidden or shown. It receives addresses
    // inside records_, which must stay valid as long as it exists.
    if (!sceneWindow_) {
        sceneWindow_ = new CScena(bus_.get(), &records_.axis, nullptr, this);
        sceneWindow_->setChannelNames(&records_.toolTips);
        connect(sceneWindow_, &CScena::windowHidden, this,
                [this] { sceneAction_->setChecked(false); });
    }
    sceneWindow_->ShowFromMain();
    // Set explicitly because a click on a checkable action flips its mark. Choosing the command
    // while the window is open would otherwise clear it; windowHidden is what removes the mark.
    sceneAction_->setChecked(true);
}

// The address must stay valid until this function returns, so the sender has to wait for the
// answer and not merely post the message.
void CTarvolinDlg::onSceneEditRequest(std::intptr_t address) {
    const auto* request = reinterpret_cast<const SceneEditRequest*>(address);
    if (!request || !request->scene || !request->chaseValues || !request->chaseTimes ||
        !request->targetName) {
        return;
    }
    // Called first because it creates the window if needed, so sceneWindow_ can be used below
    // without a test.
    OnSceneSetting();
    // The request points into the table's entries, which the cycle reads on its own thread.
    auto chase = std::make_unique<ChaseData>();
    SceneData scene{};
    std::string name;
    {
        // Locks only if the request names a table; a request with data of its own needs no lock.
        // The optional releases it at the end of the block, before the window is called.
        std::optional<SymptomTable::Guard> guard;
        if (request->table) {
            guard.emplace(request->table->lock());
        }
        scene = *request->scene;
        chase->values = *request->chaseValues;
        chase->times = *request->chaseTimes;
        name = *request->targetName;
    }
    // The window works on the copies, so the table may change while the scene is being edited.
    sceneWindow_->OnEditRequest(request->kind, scene, *chase, name);
    sceneWindow_->raise();
}

void CTarvolinDlg::onDmxFrame(const Message& message) {
    // The frame comes as the message's data, or (from the DMX driver) as the address in wParam.
    const void* frame = message.data ? message.data : reinterpret_cast<const void*>(message.wParam);
    if (!frame) {
        return;
    }
    DmxUniverse received{};
    // Reads received.size() bytes, so the sender must supply at least that many and keep them in
    // place until the call returns. From here on only the copy is used.
    std::memcpy(received.data(), frame, received.size());
    // External DMX IN symptoms read the frame on the cycle's side.
    state_.dmxInputHandover.publish(received);
    // The windows are served before the table is locked, so their work does not hold up the cycle.
    if (options_.dmxFrameToSceneWindow) {
        options_.dmxFrameToSceneWindow(received, static_cast<int>(message.lParam));
    }
    if (sceneWindow_) {
        sceneWindow_->OnDmxFrame(received, records_.receiveFirst, static_cast<int>(message.lParam));
    }
    // The cycle's slot loop reads the frame while it holds the table's lock.
    auto guard = table_.lock();
    dmxInputFrame_ = received;
    for (int e = 1; e <= guard->count(); ++e) {
        // An entry with this target takes the incoming frame as its scene, so it follows the DMX
        // input with each message.
        if (guard->entry(e).targetName == "DMX IN") {
            guard->entry(e).scene = dmxInputFrame_;
        }
    }
}

}  // namespace tarvolin
