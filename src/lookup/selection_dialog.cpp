/*
 * Builds and runs the modal lookup dialog behind SelectionDialog's static functions. choose
 * creates a dialog and sizes it from the geometry kept for the process. fill then runs the list
 * statement and shows its rows through a RowBufferModel; after exec, choose stores the geometry
 * and returns field 0 of the focused row. Column widths come from contentWidths_, measured once in
 * fill and refitted by fitColumnWidths whenever the list's viewport resizes, which the dialog sees
 * through an event filter. resolve tries an exact statement and then a prefix statement without
 * showing any window.
 */
#include "selection_dialog.h"

#include <QApplication>

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "common/version.h"
#include "db/database_error.h"
#include "db/sql_session.h"
#include "lookup/lookup_sql.h"
#include "lookup/row_buffer_model.h"

namespace korvitan::lookup {

namespace {

// The vertical header as a narrow indicator column: an arrow at the focused row, no numbers.
class RowIndicator : public QHeaderView {
public:
    explicit RowIndicator(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
        setSectionResizeMode(QHeaderView::Fixed);  // no size hint asked per row
        setSectionsClickable(false);
        setHighlightSections(false);
    }

    // Always 12 pixels wide; the height stays the base class's.
    QSize sizeHint() const override { return {12, QHeaderView::sizeHint().height()}; }

protected:
    // Draws the normal section first and, only for the row holding the current index, a filled
    // triangle pointing right, sized by half the section's shorter side: a 12×20 section gives h =
    // 6, a triangle 6 wide and 6 tall centred in it.
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        if (selectionModel() == nullptr || selectionModel()->currentIndex().row() != logicalIndex) return;
        const int h = std::min(rect.height(), rect.width()) / 2;
        const QPoint c = rect.center();
        const QPolygon arrow({QPoint(c.x() - h / 2, c.y() - h / 2), QPoint(c.x() + h / 2, c.y()),
                              QPoint(c.x() - h / 2, c.y() + h / 2)});
        // save and restore keep the antialiasing, pen and brush from carrying over into the next
        // section's painting.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::WindowText));
        painter->drawPolygon(arrow);
        painter->restore();
    }
};

}  // namespace

// Widths of 0 or less are left out of the total and come back as given; shown gathers the positive
// ones and last holds the index of the rightmost of them.
QList<int> fitColumnWidths(const QList<int>& wanted, int available) {
    QList<int> widths = wanted;
    QList<int> shown;
    qsizetype last = -1;
    qint64 total = 0;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        if (wanted[i] <= 0) continue;
        shown << wanted[i];
        total += wanted[i];
        last = i;
    }
    // No positive width at all: nothing to fit, and the list comes back unchanged.
    if (last < 0) return widths;
    if (total <= available) {
        // E.g. wanted {50, 0, 80} in 200 gives {50, 0, 150}: all of the slack goes to the last
        // shown column.
        widths[last] += available - static_cast<int>(total);
        return widths;
    }
    // The narrowest columns keep their width while it is no more than an equal share of what is
    // left; the rest share the remainder equally.
    std::sort(shown.begin(), shown.end());
    // A negative available counts as 0, which cuts every shown column to 0.
    qint64 remaining = std::max(available, 0);
    qsizetype left = shown.size();
    for (const int w : shown) {
        // E.g. {300, 40, 100} in 300: 40×3 ≤ 300 leaves 260 for 2; 100×2 ≤ 260 leaves 160 for 1;
        // 300 > 160 stops, so the result is {160, 40, 100}.
        if (w * left > remaining) break;
        remaining -= w;
        --left;
    }
    // left is at least 1 here: had every column passed the loop, their total would not exceed
    // available, a case the branch above already returned.
    const int cap = static_cast<int>(remaining / left);
    int extra = static_cast<int>(remaining % left);  // the division's leftover pixels, one to a column
    for (int& w : widths) {
        // Columns at or under cap keep their width, zero ones included. The leftover pixels go in
        // column order, not width order: remaining 161 over 2 gives cap 80, so the first column
        // over the cap gets 81 and the next one 80.
        if (w <= cap) continue;
        w = cap + (extra > 0 ? 1 : 0);
        if (extra > 0) --extra;
    }
    return widths;
}

// Every dialog reads and writes this one instance, so a dialog opens at the size the previous one
// closed with.
SelectionDialog::Geometry& SelectionDialog::rememberedGeometry() {
    static Geometry geometry;
    return geometry;
}

// The initialisers rely on declaration order: the label is created on list_'s viewport and the
// choose button copies choose_'s text, so list_ and choose_ are built first.
SelectionDialog::SelectionDialog(QWidget* parent)
    : QDialog(parent),
      list_(new QTableView(this)),
      nothingFound_(new QLabel(QStringLiteral("Nic nenalezeno."), list_->viewport())),
      choose_(new QAction(QStringLiteral("Výběr"), this)),
      chooseButton_(new QPushButton(choose_->text(), this)),
      backButton_(new QPushButton(QStringLiteral("Zpět"), this)) {
    setObjectName(QStringLiteral("Prenostvurce"));
    setWindowTitle(applicationTitle() + QStringLiteral(" - Výběr"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    createList();
    createButtons();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(chooseButton_);
    buttons->addWidget(backButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(buttons);

    // Tab goes from the list to Choose, then to Back.
    setTabOrder(list_, chooseButton_);
    setTabOrder(chooseButton_, backButton_);
    setMinimumSize(320, 200);
    // A default size, which applyRememberedGeometry replaces once a width has been stored.
    resize(643, 516);
    // Before fill no row can be current, so the action and its button start disabled.
    updateChooseEnabled();
}

void SelectionDialog::createList() {
    list_->setObjectName(QStringLiteral("dxTreeList1"));
    // The view takes over the indicator as its vertical header, replacing the numbered one.
    list_->setVerticalHeader(new RowIndicator(list_));
    // Every row is the font's height plus 4 pixels; RowIndicator's Fixed mode keeps it so for all
    // rows.
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
    list_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    list_->horizontalHeader()->setHighlightSections(false);
    list_->setShowGrid(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Whole rows, one at a time; the current index is what focusedId reads.
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setTabKeyNavigation(false);  // Tab leaves the list
    list_->setWordWrap(false);
    list_->setMouseTracking(true);  // hot tracking
    // Mouse tracking together with WA_Hover on the viewport lets the style draw the row under the
    // pointer.
    list_->viewport()->setAttribute(Qt::WA_Hover);
    // The focused row stays marked while the buttons have the focus. Set once for the class rather
    // than per dialog: Qt's style caches pixmaps per palette, and a new palette for every dialog
    // would grow that cache with each one opened.
    static const bool inactiveRowsMarked = [] {
        QPalette pal = QApplication::palette("QTableView");
        for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
            pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
        QApplication::setPalette(pal, "QTableView");
        return true;
    }();
    Q_UNUSED(inactiveRowsMarked);

    nothingFound_->setObjectName(QStringLiteral("LabelNicNenalezeno"));
    nothingFound_->setAlignment(Qt::AlignCenter);
    nothingFound_->setAttribute(Qt::WA_TransparentForMouseEvents);  // clicks still reach the list
    // Only fill shows it, and only when the statement returned no rows.
    nothingFound_->hide();
    // The columns follow the list's width, and the label covers it.
    list_->viewport()->installEventFilter(this);
}

void SelectionDialog::createButtons() {
    choose_->setObjectName(QStringLiteral("ActionVyber"));
    choose_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    // Added to the dialog itself, so Ctrl+Return chooses while the list has the focus.
    addAction(choose_);
    // The button, a double click and the shortcut all go through choose_, so a disabled action
    // also stops a double click and the shortcut from accepting.
    connect(choose_, &QAction::triggered, this, &QDialog::accept);

    chooseButton_->setObjectName(QStringLiteral("ButtonOk"));
    // As the default button it is pressed by a Return that the focused widget does not consume.
    chooseButton_->setDefault(true);
    chooseButton_->setAutoDefault(true);
    connect(chooseButton_, &QPushButton::clicked, choose_, &QAction::trigger);

    backButton_->setObjectName(QStringLiteral("ButtonStorno"));
    // Without auto-default, Back never takes over as default when focused, so Return pressed on it
    // still presses Choose.
    backButton_->setAutoDefault(false);
    connect(backButton_, &QPushButton::clicked, this, &QDialog::reject);

    connect(list_, &QTableView::doubleClicked, choose_, &QAction::trigger);
}

void SelectionDialog::updateChooseEnabled() {
    const QItemSelectionModel* selection = list_->selectionModel();
    // Enabled exactly when a selection model exists and has a valid current index; the button
    // copies the action's state.
    choose_->setEnabled(selection != nullptr && selection->currentIndex().isValid());
    chooseButton_->setEnabled(choose_->isEnabled());
}

void SelectionDialog::applyRememberedGeometry() {
    const Geometry& g = rememberedGeometry();
    // A maximized dialog only gets the state back; the stored size is not applied.
    if (g.maximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    if (g.width > 0) resize(g.width, g.height);
    // Centred on the parent's screen, or on the primary screen when there is no parent; rect() is
    // read after the resize, so the new size is what gets centred.
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) move(screen->availableGeometry().center() - rect().center());
}

void SelectionDialog::rememberGeometry() const {
    // The size as Qt sets it (without the window frame), so that restoring it gives the same
    // window on every platform.
    Geometry& g = rememberedGeometry();
    // While maximized, the maximized size is stored, but applyRememberedGeometry never applies it.
    g.maximized = isMaximized();
    g.width = width();
    g.height = height();
}

void SelectionDialog::fill(db::SqlSession& sql, const LookupQuery& lookup, qint32 id, const QString& typed) {
    // Painting is off while the model, columns and focus change; the scope guard turns it back on
    // even when the statement throws.
    list_->setUpdatesEnabled(false);
    const auto resume = qScopeGuard([this] { list_->setUpdatesEnabled(true); });
    const int columns = static_cast<int>(lookup.columns.size());

    db::RowBuffer rows;
    {
        // The query lives only in this block; its rows are taken out before it goes.
        const std::unique_ptr<db::SqlQuery> query = sql.createQuery();
        query->lines << listStatement(lookup.select, lookup.where, id, lookup.column, typed);
        query->open();
        // Too few fields are an error only when rows came back: an empty result of any width
        // simply shows the empty list, while 2 fields with rows for 3 columns throws.
        if (query->recordCount() > 0 && query->fieldCount() < columns)
            throw db::DatabaseError::ownError(
                QStringLiteral("The statement returns %1 columns, the list shows %2.")
                    .arg(query->fieldCount())
                    .arg(columns));
        rows = query->takeRows();
    }

    // Focus goes to the first row, or -1 without rows; a positive id looks for the first row whose
    // field 0 equals it and otherwise keeps that default. A NULL identifier never matches.
    int focus = rows.rowCount() > 0 ? 0 : -1;
    if (id > 0) {
        for (qsizetype r = 0; r < rows.rowCount(); ++r) {
            const Variant& rowId = rows.at(r, 0);
            if (!rowId.isNull() && rowId.toInt64() == id) {
                focus = static_cast<int>(r);
                break;
            }
        }
    }

    QStringList captions;
    for (const Column& c : lookup.columns) captions << c.caption;
    // setModel gives the view a new selection model, so the currentChanged connection must follow
    // it.
    model_ = new RowBufferModel(std::move(rows), columns, captions, this);
    list_->setModel(model_);
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        updateChooseEnabled();
        // The indicator is repainted on each move, since RowIndicator draws its arrow at the
        // current index.
        list_->verticalHeader()->viewport()->update();
    });

    int firstVisible = -1;
    contentWidths_.clear();
    for (int i = 0; i < columns; ++i) {
        // A column shows only with a caption and a positive declared width; the declared width
        // serves only as that test, while the measured content decides the size. Hidden columns
        // get 0, which fitColumnWidths keeps and fitColumns skips.
        const bool visible = !captions[i].isEmpty() && lookup.columns[i].width > 0;
        list_->setColumnHidden(i, !visible);
        if (visible && firstVisible < 0) firstVisible = i;
        // The widest of the caption and the texts (of the first thousand rows: a long list must
        // open quickly).
        const QAbstractItemView* view = list_;  // QTableView hides the hint it overrides
        contentWidths_ << (visible ? std::max(view->sizeHintForColumn(i),
                                              list_->horizontalHeader()->sectionSizeHint(i))
                                   : 0);
    }
    // Needs the complete contentWidths_; eventFilter repeats it on each viewport resize.
    fitColumns();
    nothingFound_->setVisible(model_->rowCount() == 0);
    if (focus >= 0) {
        // The current cell is put in the first visible column, so the view does not scroll
        // sideways to a hidden one; column 0 when none is visible.
        const QModelIndex index = model_->index(focus, firstVisible >= 0 ? firstVisible : 0);
        list_->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        list_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
    // Also covers an empty result, where no current index is set and so no currentChanged arrives.
    updateChooseEnabled();
    list_->setFocus();
}

void SelectionDialog::fitColumns() {
    QHeaderView* header = list_->horizontalHeader();
    const QList<int> widths = fitColumnWidths(contentWidths_, list_->viewport()->width());
    for (int i = 0; i < widths.size(); ++i)
        if (contentWidths_[i] > 0)
            header->resizeSection(i, std::max(widths[i], header->minimumSectionSize()));
}

bool SelectionDialog::eventFilter(QObject* watched, QEvent* event) {
    // The label is resized over the whole viewport and the columns are refitted; the event then
    // goes on to the base class.
    if (watched == list_->viewport() && event->type() == QEvent::Resize) {
        nothingFound_->setGeometry(list_->viewport()->rect());
        fitColumns();
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<qint32> SelectionDialog::focusedId() const {
    const QItemSelectionModel* selection = list_->selectionModel();
    const QModelIndex current = selection != nullptr ? selection->currentIndex() : QModelIndex();
    if (model_ == nullptr || !current.isValid()) return std::nullopt;
    // Column 0 holds the identifier even when it is hidden.
    return model_->cell(current.row(), 0).toInt();
}

std::optional<qint32> SelectionDialog::choose(db::SqlSession& sql, const LookupQuery& query, qint32 id,
                                              const QString& typed, QWidget* parent) {
    SelectionDialog dialog(parent);
    dialog.applyRememberedGeometry();
    // fill runs before exec; if it throws, the dialog is destroyed without being shown and no
    // geometry is stored.
    dialog.fill(sql, query, id, typed);
    const bool chosen = dialog.exec() == QDialog::Accepted;
    dialog.rememberGeometry();
    return chosen ? dialog.focusedId() : std::nullopt;
}

std::optional<qint32> SelectionDialog::resolve(db::SqlSession& sql, const LookupQuery& query, qint32 id,
                                               LookupEdit* edit) {
    if (id > 0) return std::nullopt;  // the text belongs to an object already resolved
    const QString text = edit->text();
    // id 0 with empty text has nothing to resolve; a negative id goes on to the statements even
    // when the text is empty.
    if (id == 0 && text.isEmpty()) return std::nullopt;

    Variant value;
    for (const QString& statement : {exactStatement(query.select, query.where, query.column, text),
                                     prefixStatement(query.select, query.where, query.column, text)}) {
        // Only a result of 1 counts, and the exact statement is tried first, so an exact match
        // wins before the prefix statement runs.
        if (sql.selectFirstRow(statement, {value}) == 1) return value.toInt();
    }
    edit->setFocus();
    // With no single row found, the user is sent back to the edit and its button is clicked.
    edit->buttonClick();
    return std::nullopt;
}

void SelectionDialog::forgetObject(qint32& id, const LookupEdit* changed, const QList<LookupEdit*>& edits) {
    id = 0;
    // The changed edit keeps what the user typed; every other edit in the list is emptied.
    for (LookupEdit* edit : edits)
        if (edit != changed) edit->setTextSilently(QString());
}

}  // namespace korvitan::lookup
