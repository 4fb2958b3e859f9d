// The selection dialog: a grid of the rows of an ERP table, filtered by the text typed into a lookup
// edit, from which the user picks one row. Callers never hold an instance; the class functions
// choose, resolve and forgetObject do all the work.
#pragma once

#include <QDialog>
#include <QList>

#include <optional>

#include "lookup/lookup_edit.h"
#include "lookup/lookup_query.h"

class QAction;
class QLabel;
class QPushButton;
class QTableView;

namespace korvitan::db {
class SqlSession;
}

namespace korvitan::lookup {

class RowBufferModel;

// Column widths that fit into available: the wanted ones when they do, the slack going to the last
// column; otherwise the widest are cut down to one common width, so that narrow columns such as
// numbers stay whole. A width of 0 (a hidden column) stays 0.
QList<int> fitColumnWidths(const QList<int>& wanted, int available);

class SelectionDialog : public QDialog {
    Q_OBJECT
public:
    explicit SelectionDialog(QWidget* parent = nullptr);

    // Lists the query's rows (filtered by typed and ordered as listStatement composes it) with one
    // column per entry of query.columns; focuses the row whose first field equals id, or the first
    // row; says "Nic nenalezeno." when there is none. The identifier of the row the user chose;
    // nothing when he chose none. A server error propagates.
    static std::optional<qint32> choose(db::SqlSession& sql, const LookupQuery& query, qint32 id,
                                        const QString& typed, QWidget* parent);

    // Resolves the edit's text to one row, first by equality, then by prefix, without showing
    // anything; otherwise gives the edit the focus back and clicks its button. The identifier
    // found; nothing while id is positive or the edit is empty, or when no row matches.
    static std::optional<qint32> resolve(db::SqlSession& sql, const LookupQuery& query, qint32 id,
                                         LookupEdit* edit);

    // For edits showing one object when the user changed one of them (changed): the identifier
    // becomes 0 and the other edits are emptied silently.
    static void forgetObject(qint32& id, const LookupEdit* changed, const QList<LookupEdit*>& edits);

    // The size the dialog had when it was last closed; lives as long as the process.
    struct Geometry {
        bool maximized = false;
        int width = 0;
        int height = 0;
    };
    static Geometry& rememberedGeometry();

    // Field 0 of the focused row; nothing when no row is focused.
    std::optional<qint32> focusedId() const;
    RowBufferModel* model() const { return model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // choose's steps.
    void applyRememberedGeometry();
    void fill(db::SqlSession& sql, const LookupQuery& query, qint32 id, const QString& typed);
    void rememberGeometry() const;

    void createList();
    void createButtons();
    void updateChooseEnabled();
    void fitColumns();

    QTableView* const list_;
    QLabel* const nothingFound_;  // over the empty list
    QAction* const choose_;
    QPushButton* const chooseButton_;
    QPushButton* const backButton_;
    RowBufferModel* model_ = nullptr;
    QList<int> contentWidths_;  // per column; 0 for a hidden one
};

}  // namespace korvitan::lookup
