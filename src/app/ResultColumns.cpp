// The result list's column widths: by content until the user sizes them.
#include "app/ResultColumns.h"

#include "widgets/ColumnWidths.h"

#include <QEvent>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QTableView>
#include <QTimer>

TResultColumns::TResultColumns(QTableView *grid)
    : QObject(grid)
    , m_grid(grid)
{
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int) {
                if (!m_setting && column < kSizedColumns)
                    m_byHand = true;
            });
    m_viewport = grid->viewport();
    m_viewport->installEventFilter(this);
}

bool TResultColumns::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport kept from the start: the grid may be half destroyed when its children's
    // events still pass here.
    if (event->type() == QEvent::Resize && watched == m_viewport)
        QTimer::singleShot(0, this, [this] { Fit(); });
    return false;
}

int TResultColumns::TitleWidth(int column) const
{
    return m_grid->horizontalHeader()->sectionSizeHint(column);
}

void TResultColumns::Fit()
{
    if (m_byHand || !m_grid->model() || m_grid->model()->columnCount() <= kSizedColumns)
        return;
    const int available = m_grid->viewport()->width();
    QList<int> least;
    QList<int> wanted;
    for (int c = 0; c < kSizedColumns; ++c) {
        least.append(TitleWidth(c));
        wanted.append(std::max(
            least.back(), static_cast<const QAbstractItemView *>(m_grid)->sizeHintForColumn(c)));
    }
    // The OEM numbers are cut in any case (their tool tip shows them all): the names come first.
    const int oem = std::max(TitleWidth(kSizedColumns), available / 4);
    least.append(oem);
    wanted.append(oem);
    const QList<int> widths = ShareColumnWidths(least, wanted, available);
    QScopedValueRollback<bool> setting(m_setting, true);
    for (int c = 0; c < kSizedColumns; ++c)
        m_grid->setColumnWidth(c, widths[c]);
}

void TResultColumns::Restore(const QList<int> &widths)
{
    m_byHand = widths.size() == kSizedColumns;
    if (!m_byHand) {
        Fit();
        return;
    }
    // A width kept in one language is never narrower than the title in the other.
    QScopedValueRollback<bool> setting(m_setting, true);
    for (int c = 0; c < kSizedColumns; ++c)
        m_grid->setColumnWidth(c, std::max(widths[c], TitleWidth(c)));
}

QList<int> TResultColumns::KeptWidths() const
{
    QList<int> widths;
    if (m_byHand)
        for (int c = 0; c < kSizedColumns; ++c)
            widths.append(m_grid->columnWidth(c));
    return widths;
}
