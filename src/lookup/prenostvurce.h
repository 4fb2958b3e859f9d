// The selection dialog: a grid of the rows of an ERP table, filtered by the text typed into a lookup
// edit, from which the user picks one row. Callers never hold an instance; the class functions
// OnButton, OnExit and OnChange do all the work.
#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

#include "lookup/combo_edit_he.h"

class QAction;
class QLabel;
class QPushButton;
class QTableView;

namespace korvitan::db {
class TSQL;
}

namespace korvitan::lookup {

class RowBufferModel;

// Column widths that fit into available: the wanted ones when they do, the slack going to the last
// column; otherwise the widest are cut down to one common width, so that narrow columns such as
// numbers stay whole. A width of 0 (a hidden column) stays 0.
QList<int> FitColumnWidths(const QList<int>& wanted, int available);

class TPrenostvurce : public QDialog {
    Q_OBJECT
public:
    explicit TPrenostvurce(QWidget* aaa = nullptr);

    // Lists aSELECT's rows (filtered and ordered as ListStatement composes it) with one column per
    // aColSize entry, hidden when its size is 0 or its caption empty, the others sized to their
    // content within the dialog's width; focuses the row whose first field equals aID, or the
    // first row; says "Nic nenalezeno." when there is none. True when the user chose a row; aID
    // is then its identifier. A server error propagates with aID unchanged.
    static bool OnButton(db::TSQL& aSQL, qint32& aID, const QString& aSELECT, const QString& aWHERE,
                         const QStringList& aColCaption, const QList<int>& aColSize, const QString& aColumn,
                         const QString& aDataColumn, QWidget* aaa);

    // Resolves the edit's text to one row, first by equality, then by prefix, without showing
    // anything; otherwise gives the edit the focus back and runs its button handler with a null
    // sender. True when aID was set. Does nothing while aID is positive or the edit is empty.
    static bool OnExit(db::TSQL& aSQL, qint32& aID, const QString& aSELECT, const QString& aWHERE,
                       const QString& aColumn, TComboEditHE* aComboEdit);

    // For the shared change handler of edits showing one object: the identifier becomes 0 and
    // the other edits are emptied without running their change handlers.
    static void OnChange(qint32& aID, QObject* Sender, TComboEditHE* aComboEdit1, TComboEditHE* aComboEdit2,
                         TComboEditHE* aComboEdit3);

    // The size the dialog had when it was last closed; lives as long as the process.
    struct Geometry {
        bool maximized = false;
        int width = 0;
        int height = 0;
    };
    static Geometry& RememberedGeometry();

    // OnButton's steps, usable without the modal loop.
    void ApplyRememberedGeometry();
    void Fill(db::TSQL& aSQL, qint32 aID, const QString& aSELECT, const QString& aWHERE,
              const QStringList& aColCaption, const QList<int>& aColSize, const QString& aColumn,
              const QString& aDataColumn);
    void RememberGeometry() const;
    // Field 0 of the focused row; false when no row is focused.
    bool FocusedID(qint32& aID) const;
    RowBufferModel* Model() const { return FModel; }

    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonStorno = nullptr;
    QAction* ActionVyber = nullptr;
    QTableView* dxTreeList1 = nullptr;
    QLabel* LabelNicNenalezeno = nullptr;  // over the empty list

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ActionVyberUpdate();
    void ActionVyberExecute();
    void FitColumns();

    RowBufferModel* FModel = nullptr;
    QList<int> FContentWidths;  // per column; 0 for a hidden one
};

}  // namespace korvitan::lookup
