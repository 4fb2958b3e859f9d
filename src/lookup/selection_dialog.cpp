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

#include "common/messagedlg.h"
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

    QSize sizeHint() const override { return {12, QHeaderView::sizeHint().height()}; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        if (selectionModel() == nullptr || selectionModel()->currentIndex().row() != logicalIndex) return;
        const int h = std::min(rect.height(), rect.width()) / 2;
        const QPoint c = rect.center();
        const QPolygon arrow({QPoint(c.x() - h / 2, c.y() - h / 2), QPoint(c.x() + h / 2, c.y()),
                              QPoint(c.x() - h / 2, c.y() + h / 2)});
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::WindowText));
        painter->drawPolygon(arrow);
        painter->restore();
    }
};

}  // namespace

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
    if (last < 0) return widths;
    if (total <= available) {
        widths[last] += available - static_cast<int>(total);
        return widths;
    }
    // The narrowest columns keep their width while it is no more than an equal share of what is
    // left; the rest share the remainder equally.
    std::sort(shown.begin(), shown.end());
    qint64 remaining = std::max(available, 0);
    qsizetype left = shown.size();
    for (const int w : shown) {
        if (w * left > remaining) break;
        remaining -= w;
        --left;
    }
    const int cap = static_cast<int>(remaining / left);
    int extra = static_cast<int>(remaining % left);  // the division's leftover pixels, one to a column
    for (int& w : widths) {
        if (w <= cap) continue;
        w = cap + (extra > 0 ? 1 : 0);
        if (extra > 0) --extra;
    }
    return widths;
}

SelectionDialog::Geometry& SelectionDialog::rememberedGeometry() {
    static Geometry geometry;
    return geometry;
}

SelectionDialog::SelectionDialog(QWidget* aaa) : QDialog(aaa) {
    setObjectName(QStringLiteral("Prenostvurce"));
    setWindowTitle(applicationTitle() + QStringLiteral(" - Výběr"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    dxTreeList1 = new QTableView(this);
    dxTreeList1->setObjectName(QStringLiteral("dxTreeList1"));
    dxTreeList1->setVerticalHeader(new RowIndicator(dxTreeList1));
    dxTreeList1->verticalHeader()->setDefaultSectionSize(dxTreeList1->fontMetrics().height() + 4);
    dxTreeList1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    dxTreeList1->horizontalHeader()->setHighlightSections(false);
    dxTreeList1->setShowGrid(true);
    dxTreeList1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dxTreeList1->setSelectionBehavior(QAbstractItemView::SelectRows);
    dxTreeList1->setSelectionMode(QAbstractItemView::SingleSelection);
    dxTreeList1->setTabKeyNavigation(false);  // Tab leaves the list
    dxTreeList1->setWordWrap(false);
    dxTreeList1->setMouseTracking(true);  // hot tracking
    dxTreeList1->viewport()->setAttribute(Qt::WA_Hover);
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

    LabelNicNenalezeno = new QLabel(QStringLiteral("Nic nenalezeno."), dxTreeList1->viewport());
    LabelNicNenalezeno->setObjectName(QStringLiteral("LabelNicNenalezeno"));
    LabelNicNenalezeno->setAlignment(Qt::AlignCenter);
    LabelNicNenalezeno->setAttribute(Qt::WA_TransparentForMouseEvents);  // clicks still reach the list
    LabelNicNenalezeno->hide();
    // The columns follow the list's width, and the label covers it.
    dxTreeList1->viewport()->installEventFilter(this);

    ActionVyber = new QAction(QStringLiteral("Výběr"), this);
    ActionVyber->setObjectName(QStringLiteral("ActionVyber"));
    ActionVyber->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    addAction(ActionVyber);
    connect(ActionVyber, &QAction::triggered, this, &SelectionDialog::acceptSelection);

    ButtonOk = new QPushButton(ActionVyber->text(), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    ButtonOk->setAutoDefault(true);
    connect(ButtonOk, &QPushButton::clicked, ActionVyber, &QAction::trigger);

    ButtonStorno = new QPushButton(QStringLiteral("Zpět"), this);
    ButtonStorno->setObjectName(QStringLiteral("ButtonStorno"));
    ButtonStorno->setAutoDefault(false);
    connect(ButtonStorno, &QPushButton::clicked, this, &QDialog::reject);

    connect(dxTreeList1, &QTableView::doubleClicked, ActionVyber, &QAction::trigger);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonStorno);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dxTreeList1);
    layout->addLayout(buttons);

    setTabOrder(dxTreeList1, ButtonOk);
    setTabOrder(ButtonOk, ButtonStorno);
    setMinimumSize(320, 200);
    resize(643, 516);
    updateChooseEnabled();
}

void SelectionDialog::updateChooseEnabled() {
    ActionVyber->setEnabled(dxTreeList1->selectionModel() != nullptr &&
                            dxTreeList1->selectionModel()->currentIndex().isValid());
    ButtonOk->setEnabled(ActionVyber->isEnabled());
}

void SelectionDialog::acceptSelection() { done(mrOk); }

void SelectionDialog::applyRememberedGeometry() {
    const Geometry& g = rememberedGeometry();
    if (g.maximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    if (g.width > 0) resize(g.width, g.height);
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) move(screen->availableGeometry().center() - rect().center());
}

void SelectionDialog::rememberGeometry() const {
    // The size as Qt sets it (without the window frame), so that restoring it gives the same
    // window on every platform.
    Geometry& g = rememberedGeometry();
    g.maximized = isMaximized();
    g.width = width();
    g.height = height();
}

void SelectionDialog::fill(db::SqlSession& sql, qint32 aID, const QString& select, const QString& where,
                         const QStringList& colCaption, const QList<int>& colSize, const QString& column,
                         const QString& dataColumn) {
    dxTreeList1->setUpdatesEnabled(false);
    const auto resume = qScopeGuard([this] { dxTreeList1->setUpdatesEnabled(true); });
    const int columns = static_cast<int>(colSize.size());

    db::RowBuffer rows;
    {
        const std::unique_ptr<db::SqlQuery> query = sql.createQuery();
        query->lines << listStatement(select, where, aID, column, dataColumn);
        query->open();
        if (query->recordCount() > 0 && query->fieldCount() < columns)
            throw db::DatabaseError::ownError(
                QStringLiteral("The statement returns %1 columns, the list shows %2.").arg(query->fieldCount()).arg(columns));
        rows = query->takeRows();
    }

    int focus = rows.rowCount() > 0 ? 0 : -1;
    if (aID > 0) {
        for (qsizetype r = 0; r < rows.rowCount(); ++r) {
            const Variant& id = rows.at(r, 0);
            if (!id.isNull() && id.toInt64() == aID) {
                focus = static_cast<int>(r);
                break;
            }
        }
    }

    QStringList captions;
    for (int i = 0; i < columns; ++i) captions << (i < colCaption.size() ? colCaption[i] : QString());
    model_ = new RowBufferModel(std::move(rows), columns, captions, this);
    dxTreeList1->setModel(model_);
    connect(dxTreeList1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        updateChooseEnabled();
        dxTreeList1->verticalHeader()->viewport()->update();
    });

    int firstVisible = -1;
    contentWidths_.clear();
    for (int i = 0; i < columns; ++i) {
        const bool visible = !captions[i].isEmpty() && colSize[i] > 0;
        dxTreeList1->setColumnHidden(i, !visible);
        if (visible && firstVisible < 0) firstVisible = i;
        // The widest of the caption and the texts (of the first thousand rows: a long list must
        // open quickly).
        const QAbstractItemView* view = dxTreeList1;  // QTableView hides the hint it overrides
        contentWidths_ << (visible ? std::max(view->sizeHintForColumn(i),
                                              dxTreeList1->horizontalHeader()->sectionSizeHint(i))
                                   : 0);
    }
    fitColumns();
    LabelNicNenalezeno->setVisible(model_->rowCount() == 0);
    if (focus >= 0) {
        const QModelIndex index = model_->index(focus, firstVisible >= 0 ? firstVisible : 0);
        dxTreeList1->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        dxTreeList1->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
    updateChooseEnabled();
    dxTreeList1->setFocus();
}

void SelectionDialog::fitColumns() {
    QHeaderView* header = dxTreeList1->horizontalHeader();
    const QList<int> widths = fitColumnWidths(contentWidths_, dxTreeList1->viewport()->width());
    for (int i = 0; i < widths.size(); ++i)
        if (contentWidths_[i] > 0) header->resizeSection(i, std::max(widths[i], header->minimumSectionSize()));
}

bool SelectionDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dxTreeList1->viewport() && event->type() == QEvent::Resize) {
        LabelNicNenalezeno->setGeometry(dxTreeList1->viewport()->rect());
        fitColumns();
    }
    return QDialog::eventFilter(watched, event);
}

bool SelectionDialog::focusedID(qint32& aID) const {
    const QModelIndex current = dxTreeList1->selectionModel() ? dxTreeList1->selectionModel()->currentIndex()
                                                              : QModelIndex();
    if (model_ == nullptr || !current.isValid()) return false;
    aID = model_->Cell(current.row(), 0).toInt();
    return true;
}

bool SelectionDialog::onButton(db::SqlSession& sql, qint32& aID, const QString& select, const QString& where,
                             const QStringList& colCaption, const QList<int>& colSize, const QString& column,
                             const QString& dataColumn, QWidget* aaa) {
    SelectionDialog dialog(aaa);
    dialog.applyRememberedGeometry();
    dialog.fill(sql, aID, select, where, colCaption, colSize, column, dataColumn);
    const bool chosen = dialog.exec() == mrOk;
    qint32 id = 0;
    const bool result = chosen && dialog.focusedID(id);
    dialog.rememberGeometry();
    if (result) aID = id;
    return result;
}

bool SelectionDialog::onExit(db::SqlSession& sql, qint32& aID, const QString& select, const QString& where,
                           const QString& column, LookupEdit* comboEdit) {
    if (aID > 0) return false;  // the text belongs to an object already resolved
    const QString text = comboEdit->text();
    if (aID == 0 && text.isEmpty()) return false;

    Variant value;
    for (const QString& statement :
         {exactStatement(select, where, column, text), prefixStatement(select, where, column, text)}) {
        if (sql.selectFirstRow(statement, {value}) == 1) {
            aID = value.toInt();
            return true;
        }
    }
    comboEdit->setFocus();
    if (comboEdit->OnButtonClick) comboEdit->OnButtonClick(nullptr);
    return false;
}

void SelectionDialog::onChange(qint32& aID, QObject* Sender, LookupEdit* comboEdit1, LookupEdit* comboEdit2,
                             LookupEdit* comboEdit3) {
    aID = 0;
    for (LookupEdit* edit : {comboEdit1, comboEdit2, comboEdit3})
        if (edit != nullptr && edit != Sender) setTextNoChange(edit, QString());
}

}  // namespace korvitan::lookup
