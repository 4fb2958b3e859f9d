// The selection dialog: a grid of the rows of an ERP table, filtered by the text typed into a lookup
// edit, from which the user picks one row. Callers never hold an instance; the class functions
// onButton, onExit and onChange do all the work.
#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

#include "lookup/lookup_edit.h"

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
    explicit SelectionDialog(QWidget* aaa = nullptr);

    // Lists select's rows (filtered and ordered as ListStatement composes it) with one column per
    // colSize entry, hidden when its size is 0 or its caption empty, the others sized to their
    // content within the dialog's width; focuses the row whose first field equals id, or the
    // first row; says "Nic nenalezeno." when there is none. True when the user chose a row; id
    // is then its identifier. A server error propagates with id unchanged.
    static bool onButton(db::SqlSession& sql, qint32& id, const QString& select, const QString& where,
                         const QStringList& colCaption, const QList<int>& colSize, const QString& column,
                         const QString& dataColumn, QWidget* aaa);

    // Resolves the edit's text to one row, first by equality, then by prefix, without showing
    // anything; otherwise gives the edit the focus back and runs its button handler with a null
    // sender. True when id was set. Does nothing while id is positive or the edit is empty.
    static bool onExit(db::SqlSession& sql, qint32& id, const QString& select, const QString& where,
                       const QString& column, LookupEdit* comboEdit);

    // For the shared change handler of edits showing one object: the identifier becomes 0 and
    // the other edits are emptied without running their change handlers.
    static void onChange(qint32& id, QObject* Sender, LookupEdit* comboEdit1, LookupEdit* comboEdit2,
                         LookupEdit* comboEdit3);

    // The size the dialog had when it was last closed; lives as long as the process.
    struct Geometry {
        bool maximized = false;
        int width = 0;
        int height = 0;
    };
    static Geometry& rememberedGeometry();

    // onButton's steps, usable without the modal loop.
    void applyRememberedGeometry();
    void fill(db::SqlSession& sql, qint32 id, const QString& select, const QString& where,
              const QStringList& colCaption, const QList<int>& colSize, const QString& column,
              const QString& dataColumn);
    void rememberGeometry() const;
    // Field 0 of the focused row; false when no row is focused.
    bool focusedID(qint32& id) const;
    RowBufferModel* model() const { return model_; }

    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonStorno = nullptr;
    QAction* ActionVyber = nullptr;
    QTableView* dxTreeList1 = nullptr;
    QLabel* LabelNicNenalezeno = nullptr;  // over the empty list

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateChooseEnabled();
    void acceptSelection();
    void fitColumns();

    RowBufferModel* model_ = nullptr;
    QList<int> contentWidths_;  // per column; 0 for a hidden one
};

}  // namespace korvitan::lookup
