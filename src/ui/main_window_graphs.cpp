// The graph windows and the stage view as the main window opens them.
#include <QAction>
#include <QMenu>
#include <QTableView>

#include "persistence/settings_file.h"
#include "scenes/windows/stage_view.h"
#include "ui/graph_windows.h"
#include "ui/main_window.h"
#include "ui/symptom_list_model.h"

namespace tarvolin {

void MainWindow::buildGraphMenus() {
    graphs_ = new GraphWindows(state_.graphs, this);
    graphs_->addMenuItems(*windowsMenu_);
    graphs_->addLayoutItem(*layoutMenu_, 32874);
    stage_ = new StageView(state_.graphs, records_, state_.periodMs,
                           SettingsFile::PathIn(options_.programDirectory), this);
    stage_->addMenuItem(*windowsMenu_);
    auto* f2 = new QAction(list_);
    // The shortcut works while the list or one of its children has the focus, and opens nothing
    // when no row is selected.
    f2->setShortcut(QKeySequence(Qt::Key_F2));
    f2->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(f2, &QAction::triggered, this, [this] {
        if (!selectedRows().empty())
            openSymptomGraph(selectionMark());
    });
    list_->addAction(f2);
}

void MainWindow::openSymptomGraph(int row) {
    // Rows also arrive unchecked from OpenGraph messages. With 3 symptoms, rows 0 to 2 pass, while
    // row 3, the empty row at the end, is turned away.
    if (row < 0 || row >= model_->symptomRows())
        return;
    const QString title =
        model_->data(model_->index(row, SymptomListModel::kSymptomColumn), Qt::DisplayRole)
            .toString();
    // The identity is copied out under the table's lock, so the graph window opens with the lock
    // already released.
    std::uint32_t identity = 0;
    {
        auto guard = table_.lock();
        identity = guard->row(row).identity;
    }
    graphs_->openSymptomGraph(row + 1, title, identity);
}

}  // namespace tarvolin
