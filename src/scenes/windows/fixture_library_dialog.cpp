/*
 * Shows a library of fixture definitions as a two-level tree, definitions above their modes, and
 * hands back a copy of the mode the user picks. The library is loaded once, in the constructor;
 * each change of the search text runs fill(), which rebuilds the tree and ends in
 * selectionChanged(), so OK follows the selection. Tree items carry only index numbers, and
 * modeOf() turns these back into pointers into library_. accept() uses the same lookup and closes
 * the dialog only when it finds a mode.
 */
#include "scenes/windows/fixture_library_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <iostream>

namespace tarvolin {

namespace {

// Item data: the definition's index in the library, and the mode's index (-1 on a definition).
constexpr int kDefinitionRole = Qt::UserRole;
constexpr int kModeRole = Qt::UserRole + 1;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// library_ is loaded in the initialiser list because the fill() at the end of the body already
// searches it.
FixtureLibraryDialog::FixtureLibraryDialog(const std::vector<std::string>& folders, QWidget* parent)
    : QDialog(parent), library_(FixtureLibrary::Load(folders, std::cerr)) {
    setWindowTitle(QStringLiteral("Fixture Library"));
    setModal(true);

    search_ = new QLineEdit;
    search_->setPlaceholderText(QStringLiteral("Search maker and model"));
    search_->setClearButtonEnabled(true);
    tree_ = new QTreeWidget;
    tree_->setColumnCount(2);
    tree_->setHeaderLabels({QStringLiteral("Fixture"), QStringLiteral("Channels")});
    tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    tree_->header()->setStretchLastSection(false);
    tree_->setUniformRowHeights(true);
    count_ = new QLabel;

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &FixtureLibraryDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(search_);
    layout->addWidget(tree_, 1);
    layout->addWidget(count_);
    layout->addWidget(buttons);

    connect(search_, &QLineEdit::textChanged, this, &FixtureLibraryDialog::fill);
    connect(tree_, &QTreeWidget::itemSelectionChanged, this,
            &FixtureLibraryDialog::selectionChanged);
    // A definition row carries -1, so a double click there leaves the dialog open and merely folds
    // or unfolds its modes.
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item->data(0, kModeRole).toInt() >= 0)
            accept();
    });
    // Must come after all four widgets are made: fill() reads search_, writes tree_ and count_,
    // and through selectionChanged() sets ok_.
    fill();
    const QFontMetrics metrics = fontMetrics();
    resize(metrics.horizontalAdvance(QLatin1Char('x')) * 70, metrics.height() * 30);
}

void FixtureLibraryDialog::fill() {
    tree_->clear();
    const std::vector<const FixtureDefinition*> found =
        library_.search(search_->text().toStdString());
    // Base for turning a search hit into an index: hits point into this vector, so the third
    // definition gives 3rd minus 1st = 2. The subtraction has a meaning only while search()
    // returns pointers to these very elements and not to copies.
    const FixtureDefinition* first = library_.definitions().data();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(found.size()));
    for (const FixtureDefinition* definition : found) {
        auto* item = new QTreeWidgetItem({Q(definition->manufacturer + " " + definition->model)});
        item->setData(0, kDefinitionRole, static_cast<int>(definition - first));
        // Marks the row as a definition; modeOf() raises the -1 to 0 and so answers with the first
        // mode.
        item->setData(0, kModeRole, -1);
        if (!definition->type.empty())
            item->setToolTip(0, Q(definition->type));
        for (std::size_t m = 0; m < definition->modes.size(); ++m) {
            const FixtureMode& mode = definition->modes[m];
            auto* child = new QTreeWidgetItem(
                {Q(mode.name), QString::number(static_cast<qulonglong>(mode.channels.size()))});
            // A mode row repeats its definition's index, so modeOf() needs no look at the parent
            // item.
            child->setData(0, kDefinitionRole, static_cast<int>(definition - first));
            child->setData(0, kModeRole, static_cast<int>(m));
            item->addChild(child);
        }
        items.push_back(item);
    }
    // The rows are built apart and handed over in one call, which spares the view an update per
    // row; from here the tree owns them.
    tree_->addTopLevelItems(items);
    // A short list is easier to read with its modes open.
    if (found.size() <= 20)
        tree_->expandAll();
    QString text =
        QStringLiteral("%1 of %2 fixtures").arg(found.size()).arg(library_.definitions().size());
    // An empty library gets advice instead of a count, while a search without hits still reads
    // like "0 of 900 fixtures".
    if (library_.definitions().empty())
        text = QStringLiteral(
            "No fixture definitions found. Install the package qlcplus-data or "
            "put .qxf files into ~/.qlcplus/fixtures.");
    count_->setText(text);
    // The old selection went with the old items, so OK is brought up to date here.
    selectionChanged();
}

// Returns null for no item or an index outside the library, and then leaves `*owner` untouched, so
// callers start it at null. A definition must have at least one mode, since its row is answered
// with mode 0. The pointers lead into library_ and end with the dialog.
const FixtureMode* FixtureLibraryDialog::modeOf(const QTreeWidgetItem* item,
                                                const FixtureDefinition** owner) const {
    if (!item)
        return nullptr;
    const int d = item->data(0, kDefinitionRole).toInt();
    const int m = std::max(0, item->data(0, kModeRole).toInt());
    if (d < 0 || d >= static_cast<int>(library_.definitions().size()))
        return nullptr;
    const FixtureDefinition& definition = library_.definitions()[static_cast<std::size_t>(d)];
    if (owner)
        *owner = &definition;
    return &definition.modes[static_cast<std::size_t>(m)];
}

void FixtureLibraryDialog::selectionChanged() {
    // Both tests are needed: a tree can have a current item that is not selected.
    ok_->setEnabled(modeOf(tree_->currentItem(), nullptr) != nullptr &&
                    !tree_->selectedItems().isEmpty());
}

// Looks only at rows the present search shows. A matching model that lacks the mode does not end
// the loop, so a later definition with the same model name can still match. Making the row current
// also selects it, which enables OK; on false the selection stays as it was.
bool FixtureLibraryDialog::selectMode(const QString& model, const QString& mode) {
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* definition = tree_->topLevelItem(i);
        const FixtureDefinition* owner = nullptr;
        modeOf(definition, &owner);
        if (!owner || Q(owner->model) != model)
            continue;
        for (int m = 0; m < definition->childCount(); ++m) {
            if (definition->child(m)->text(0) == mode) {
                tree_->setCurrentItem(definition->child(m));
                return true;
            }
        }
    }
    return false;
}

void FixtureLibraryDialog::accept() {
    const FixtureDefinition* owner = nullptr;
    const FixtureMode* mode =
        tree_->selectedItems().isEmpty() ? nullptr : modeOf(tree_->currentItem(), &owner);
    if (!mode)
        return;
    // Copied by value, because `owner` and `mode` point into the dialog's own library while the
    // caller may keep the choice longer.
    choice_ = LibraryChoice{owner->manufacturer, owner->model, *mode};
    QDialog::accept();
}

}  // namespace tarvolin
