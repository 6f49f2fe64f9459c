// TOemLookupWindow: the field, the result table and the choice of a row.
#include "dialogs/OemLookupWindow.h"

#include "catalog/Database.h"
#include "core/Exceptions.h"
#include "core/OemHasher.h"
#include "core/Translation.h"
#include "results/ResultText.h"
#include "search/SearchLimits.h"
#include "widgets/ViewHelpers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// Looks an OEM number up through RunOemLookup() and shows the hits in a read-only table from which
// one row can be picked. The constructor builds the widgets and wires the Find button and the
// field's Enter to find(), and a double click to chooseRow(). find() refills m_rows and the table
// together, so a table row number is also an index into m_rows. chooseRow() relies on that when it
// copies the row into m_chosen and accepts the dialog; keyPressEvent() sends Enter in the table
// down the same path.
TOemLookupWindow::TOemLookupWindow(TDatabase &catalog, QString languagePrefix, QWidget *parent)
    : QDialog(parent)
    , m_catalog(catalog)
    , m_prefix(std::move(languagePrefix))
    , m_edit(new QLineEdit(this))
    , m_findButton(new QPushButton(_("Find"), this))
    , m_table(new QTableWidget(0, 5, this))
    , m_count(new QLabel(this))
{
    setObjectName(QStringLiteral("OemLookupForm"));
    m_edit->setMaxLength(int(lookup::kMaxFilterTextLength)); // as the OEM filter field
    setWindowTitle(_("Find OEM in all brands"));
    resize(860, 480);
    auto *layout = new QVBoxLayout(this);
    auto *line = new QHBoxLayout;
    auto *label = new QLabel(_("OEM number:"), this);
    label->setBuddy(m_edit);
    m_edit->setObjectName(QStringLiteral("OemLookupEdit"));
    m_edit->setClearButtonEnabled(true);
    m_findButton->setObjectName(QStringLiteral("OemLookupFindButton"));
    m_findButton->setDefault(true);
    line->addWidget(label);
    line->addWidget(m_edit, 1);
    line->addWidget(m_findButton);
    layout->addLayout(line);

    m_table->setObjectName(QStringLiteral("OemLookupTable"));
    m_table->setHorizontalHeaderLabels(
        {_("Vendor"), _("Group"), _("Code"), _("Name"), _("OEM numbers")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setDefaultSectionSize(19);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setWordWrap(false);
    for (const auto &[column, width] : {std::pair {0, 130}, {1, 130}, {2, 110}, {3, 250}})
        m_table->setColumnWidth(column, width);
    InstallTruncatedCellTips(m_table);
    layout->addWidget(m_table, 1);
    m_count->setObjectName(QStringLiteral("OemLookupCount"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_count, 1);
    auto *close = new QPushButton(_("Close"), this);
    close->setObjectName(QStringLiteral("OemLookupCloseButton"));
    close->setAutoDefault(false); // Enter in the number field still finds
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    connect(m_findButton, &QPushButton::clicked, this, &TOemLookupWindow::find);
    connect(m_edit, &QLineEdit::returnPressed, this, &TOemLookupWindow::find);
    connect(m_table, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { chooseRow(row); });
}

TOemLookupWindow::~TOemLookupWindow() = default;

void TOemLookupWindow::setOemText(const QString &text)
{
    m_edit->setText(text);
    m_edit->selectAll(); // typing replaces the number taken over
    find();
}

void TOemLookupWindow::find()
{
    // Rows, table and count are emptied before the look-up, so that a blank field or a failed
    // look-up leaves no earlier hits to choose from.
    m_rows.clear();
    m_table->setRowCount(0);
    m_count->clear();
    // A field of blanks ends here: the catalogue is not queried and the count label stays empty
    // instead of saying that nothing was found.
    if (m_edit->text().trimmed().isEmpty())
        return;
    try {
        lookup::TOemHasher hasher;
        m_rows = RunOemLookup(m_catalog, m_edit->text(), m_prefix, hasher);
    } catch (const EComCodeException &e) {
        // The assignment to m_rows did not take place, so rows and table still agree at zero
        // entries.
        m_count->setText(e.message());
        return;
    }
    // The table needs its rows before the loop, since setItem() does not place an item outside the
    // current size.
    m_table->setRowCount(int(m_rows.size()));
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const TOemLookupRow &row = m_rows[size_t(r)];
        // The texts below stand in the order of the header labels, with column running from 0 to 4
        // alongside them.
        int column = 0;
        for (const QString &text : {row.Vendor, row.Group, row.Code, row.Name, row.OemList})
            m_table->setItem(r, column++, new QTableWidgetItem(text));
    }
    m_count->setText(m_rows.empty() ? NothingFoundText() : ResultCountText(qint64(m_rows.size())));
    // Selecting the first hit also makes it the current row, which is the one Enter in the table
    // chooses.
    if (!m_rows.empty())
        m_table->selectRow(0);
}

void TOemLookupWindow::chooseRow(int row)
{
    // With three hits, 0 to 2 pass; -1 or 3 leaves the dialog open and m_chosen as it was.
    if (row < 0 || row >= int(m_rows.size()))
        return;
    // Stored before accept(), so that chosenRow() already has the row when the dialog reports that
    // it has closed.
    m_chosen = m_rows[size_t(row)];
    accept();
}

void TOemLookupWindow::keyPressEvent(QKeyEvent *event)
{
    // Enter in the table chooses its current row; in the field it looks the number up.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && m_table->hasFocus() && m_table->currentRow() >= 0) {
        chooseRow(m_table->currentRow());
        return;
    }
    if (enter)
        return; // the field's own Enter has run; the default button must not run it twice
    QDialog::keyPressEvent(event);
}
