// TOemLookupWindow: the dialog that looks an OEM number up in every brand and group.
#pragma once

#include "search/OemLookup.h"

#include <QDialog>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TDatabase;

// Looks an OEM number up with the OEM filter's rules over every vendor and group and lists
// brand, group, code, name and OEM numbers. A double click (or Enter) on a row closes the
// dialog with that row chosen; the main window then jumps to it.
class TOemLookupWindow : public QDialog
{
    Q_OBJECT
public:
    TOemLookupWindow(TDatabase &catalog, QString languagePrefix, QWidget *parent = nullptr);
    ~TOemLookupWindow() override;

    // Puts a number into the field and looks it up at once (an empty text only clears).
    void setOemText(const QString &text);
    // Runs the look-up for the field's text; database errors are shown in the dialog.
    void find();

    const std::vector<TOemLookupRow> &rows() const { return m_rows; }
    // The row the user chose, once the dialog has closed with OK.
    std::optional<TOemLookupRow> chosenRow() const { return m_chosen; }
    // Chooses a row as a double click does.
    void chooseRow(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TDatabase &m_catalog;
    QString m_prefix;
    QLineEdit *m_edit;
    QPushButton *m_findButton;
    QTableWidget *m_table;
    QLabel *m_count;
    std::vector<TOemLookupRow> m_rows;
    std::optional<TOemLookupRow> m_chosen;
};
