// TResultColumns: the widths of the result list's columns.
#pragma once

#include <QList>
#include <QObject>

class QTableView;
class QWidget;

// The result list's code, vendor and name columns take the width their titles and the rows in
// view need, the OEM column keeping at least a quarter of the list and taking the rest. Once the
// user sizes a column by hand (now or in an earlier run) the widths are the user's, each never
// narrower than its title in the interface's language.
class TResultColumns : public QObject
{
public:
    // The columns before the OEM column, whose widths are kept.
    static constexpr int kSizedColumns = 3;

    explicit TResultColumns(QTableView *grid);

    // After a search's rows and on a resize, unless the user sized the columns.
    void Fit();
    // The widths kept from an earlier run (empty: none, the columns fit again).
    void Restore(const QList<int> &widths);
    // What to keep: the user's widths, or nothing when the columns fit themselves.
    QList<int> KeptWidths() const;
    bool sizedByHand() const { return m_byHand; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int TitleWidth(int column) const;

    QTableView *m_grid;

    QWidget *m_viewport = nullptr; // the grid's, watched for its resizes
    bool m_byHand = false;
    bool m_setting = false; // our own width changes, not the user's
};
