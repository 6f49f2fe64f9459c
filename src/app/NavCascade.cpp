// TMainWindow's category and car cascade of the navigation panels: each choice refills the lists
// below it from the catalogue and asks for one search at its end.
#include "app/MainWindow.h"

#include "core/AppContext.h"
#include "widgets/ComboQuery.h"
#include "widgets/IdComboBox.h"
#include "navigation/NavigationPanels.h"
#include "search/SearchChoices.h"
#include "core/TextUtil.h"
#include "core/Translation.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Two-digit year text of a release period label ("1995" gives "95").
QString YearDigits(int year)
{
    // Cutting the digits out of the text keeps a leading zero: 2005 gives "05".
    return QString::number(year).mid(2, 2);
}

} // namespace

void TMainWindow::ConnectCascade()
{
    // Fill and reset handlers of the lists below the mark.
    auto connectList = [this](TQuery &query, TIdComboBox *list, const char *idColumn, int32_t &id,
                              void (TMainWindow::*changed)()) {
        // Opening a query is enough to refill its list. The stored id is taken from the refilled
        // list and the change handler runs even if that id is the same as before, because the
        // lists further down still depend on the old contents.
        connect(&query, &TQuery::afterOpen, this, [this, &query, list, idColumn, &id, changed] {
            list->setEnabled(false);
            FillComboFromQuery(query, list, QString::fromLatin1(idColumn), TFirstItem::All,
                               QStringLiteral("Name"));
            id = list->currentId();
            list->setEnabled(true);
            (this->*changed)();
        });
        // This runs while the query is still open, so a change handler can still use it, but with
        // id already 0. The list then stays disabled until the next open fills it again.
        connect(&query, &TQuery::beforeClose, this, [this, list, &id, changed] {
            list->setEnabled(false);
            list->resetToAll();
            id = 0;
            (this->*changed)();
        });
        // The id is compared with the stored one, so picking the current entry again does not
        // reload the lists below. The id is stored before the handler runs, since the handlers
        // read it from State.
        connect(list, &TIdComboBox::itemSelected, this,
                [this, &query, list, idColumn, &id, changed] {
                    SyncQueryToCombo(list, query, QString::fromLatin1(idColumn));
                    if (list->currentId() != id) {
                        id = list->currentId();
                        (this->*changed)();
                    }
                });
    };
    connectList(ModelQuery, NF->ModelComboBox, "Model_ID", State.ModelID, &TMainWindow::ModelChanged);
    connectList(BodyQuery, NF->BodyComboBox, "Body_ID", State.BodyID, &TMainWindow::BodyChanged);
    connectList(EngineQuery, NF->EngineComboBox, "Engine_ID", State.EngineID,
                &TMainWindow::EngineChanged);
    connectList(TransQuery, NF->TransComboBox, "Transmission_ID", State.TransmissionID,
                &TMainWindow::TransmissionChanged);

    connect(NF->MarkComboBox, &TIdComboBox::itemSelected, this, [this] {
        SyncQueryToCombo(NF->MarkComboBox, MarkQuery, QStringLiteral("Mark_ID"));
        if (NF->MarkComboBox->currentId() != State.MarkID) {
            State.MarkID = NF->MarkComboBox->currentId();
            MarkChanged();
        }
    });
    for (TIdComboBox *list : {NF->SubGroupComboBox, NF->FakeSubGroupComboBox}) {
        // The list is captured by value, so each of the two connections keeps its own list while
        // both work on the same State.SubGroupID.
        connect(list, &TIdComboBox::itemSelected, this, [this, list] {
            SyncQueryToCombo(list, SubGroupQuery, QStringLiteral("SubGroup_ID"));
            if (list->currentId() != State.SubGroupID) {
                State.SubGroupID = list->currentId();
                CategoryChanged();
            }
        });
    }
    // The enabled state serves as the guard here. ModelChanged and BodyChanged disable the list
    // while they refill it and then call ReleasePeriodChanged themselves, so index changes made
    // during the fill are ignored.
    connect(NF->DateComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        if (NF->DateComboBox->isEnabled())
            ReleasePeriodChanged();
    });
    // Qt emits clicked for a user's click but not for setChecked, so MarkChanged can set the box
    // without starting ModelChanged from here.
    connect(NF->BodyAllCheckBox, &QCheckBox::clicked, this, [this] {
        if (NF->BodyAllCheckBox->isEnabled())
            ModelChanged();
    });
    // Emptying the typed text counts as dropping the chosen model. The index test also ends the
    // recursion: setCurrentIndex(-1) may change the text and come back here, but by then the index
    // is -1.
    connect(NF->FakeModelComboBox, &QComboBox::editTextChanged, this, [this](const QString &text) {
        if (text.trimmed().isEmpty() && NF->FakeModelComboBox->currentIndex() >= 0) {
            NF->FakeModelComboBox->hidePopup();
            NF->FakeModelComboBox->setCurrentIndex(-1);
            NF->FakeModelComboBox->runSelectionHandler();
        }
    });
    connect(NF->FakeModelComboBox, &TIdComboBox::itemSelected, this, [this] {
        const int index = NF->FakeModelComboBox->currentIndex();
        if (index == State.FakeModelIndex)
            return;
        State.FakeModelIndex = index;
        // No choice is stored as -1 here, unlike the 0 that a closed list leaves in the same
        // field. This path goes straight to the search and does not run ModelChanged.
        State.ModelID = index < 0 ? -1 : NF->FakeModelComboBox->itemId(index);
        ClearFiltersAndSearch();
    });

    connect(NF->FilterClearButton, &QPushButton::clicked, this, &TMainWindow::ResetNavigation);
    connect(NF, &TNavigationPanels::propertyFilterChanged, this, &TMainWindow::RequestSearch);

    // The filter fields and the sort list ask for a search on every change.
    for (QLineEdit *edit : {NF->CodeEdit, NF->NameEdit, NF->OEMEdit})
        connect(edit, &QLineEdit::textChanged, this, &TMainWindow::RequestSearch);
    connect(NF->SortComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        if (NF->SortComboBox->isEnabled())
            RequestSearch();
    });
}

void TMainWindow::ResetNavigation()
{
    // The hold lasts to the end of the method, so it covers the requests made by the selection
    // handlers run below.
    TSearchHoldRaise hold(State.SearchHold, 1);
    if (State.TrueModelMode) {
        NF->SubGroupComboBox->setCurrentIndex(0);
        NF->SubGroupComboBox->runSelectionHandler();
        // Resetting the mark is enough for the whole car side: MarkChanged closes the model and
        // body queries, and their close handlers reset the lists further down.
        NF->MarkComboBox->setCurrentIndex(0);
        NF->MarkComboBox->runSelectionHandler();
    } else {
        NF->FakeSubGroupComboBox->setCurrentIndex(0);
        NF->FakeSubGroupComboBox->runSelectionHandler();
        NF->FakeModelComboBox->setCurrentIndex(-1);
        NF->FakeModelComboBox->setEditText(QString());
        NF->FakeModelComboBox->runSelectionHandler();
        NF->ResetTypeLists();
    }
    // Needed even after the handlers above, which do nothing when their list already stood at its
    // first entry; the filter fields must be emptied in that case too.
    ClearFiltersAndSearch();
}

void TMainWindow::ApplyCategoryKinds()
{
    // Special is read from the query's current row, so the cursor has to be on the chosen category
    // first. With SubGroupID 0 no row belongs to the choice, and special is 0 wherever the cursor
    // stands.
    SubGroupQuery.locate(QStringLiteral("SubGroup_ID"), State.SubGroupID);
    const qint64 special = State.SubGroupID > 0 && SubGroupQuery.active()
        ? SubGroupQuery.fieldInt(QStringLiteral("Special"))
        : 0;
    const TKindSet kinds
        = CategoryPropertyKinds(State.SubGroupID, special, State.GroupSpecialKinds);
    // The changed flag is raised only for a real difference and is not lowered here, so a later
    // category with equal kinds does not erase a pending change.
    if (kinds != State.PropertyKinds) {
        State.PropertyKinds = kinds;
        State.PropertyKindsChanged = true;
    }
}

// Unlike the car handlers, this one keeps the text and property filters and only asks for a
// search.
void TMainWindow::CategoryChanged()
{
    if (State.Closing)
        return;
    TSearchHoldRaise hold(State.SearchHold, 1);
    ApplyCategoryKinds();
    RequestSearch();
}

void TMainWindow::FakeCategoryChanged()
{
    if (State.Closing)
        return;
    TSearchHoldRaise hold(State.SearchHold, 1);
    ApplyCategoryKinds();
    NF->ResetTypeListsForCategory();
    RequestSearch();
}

void TMainWindow::MarkChanged()
{
    TSearchHoldRaise hold(State.SearchHold, 1);
    // BodyBased is read from the current row further down, so the cursor must be on the chosen
    // mark.
    MarkQuery.locate(QStringLiteral("Mark_ID"), State.MarkID);
    // Unchecked before the lists close: the model list's close runs ModelChanged, which would
    // otherwise list the whole new mark's bodies while the box is still checked from the old one.
    NF->BodyAllCheckBox->setChecked(false);
    BodyQuery.close();
    ModelQuery.close();
    // Disabled after the closes, not before: ModelChanged, run by the model query's close, enables
    // the box again at its end.
    NF->BodyAllCheckBox->setEnabled(false);
    NF->BodyAllCheckBox->setChecked(false);
    if (State.Closing)
        return;
    // With MarkID 0 the work ends with the closed lists, and the box stays disabled.
    if (State.MarkID > 0) {
        ModelQuery.setParam(QStringLiteral(":Mark"), State.MarkID);
        ModelQuery.open();
        if (MarkQuery.fieldInt(QStringLiteral("BodyBased")) > 0) {
            BodyQuery.setSQL(BodiesOfMarkStatement(State.MarkID));
            NF->BodyAllCheckBox->setChecked(true);
            BodyQuery.open();
            // The box was checked while disabled, so no ModelChanged recorded it: the list now
            // holds the make's bodies, and the first model choice must not reopen it (its
            // close would reset the release periods just filled, and drop a jump's body).
            State.BodyListMarkWide = true;
        }
        NF->BodyAllCheckBox->setEnabled(true);
    }
    ClearFiltersAndSearch();
}

void TMainWindow::ModelChanged()
{
    TSearchHoldRaise hold(State.SearchHold, 1);
    ModelQuery.locate(QStringLiteral("Model_ID"), State.ModelID);
    // A list holding one model's bodies is dropped when the model changes. A list of the whole
    // mark's bodies stays, as it does not depend on the model.
    if (!State.BodyListMarkWide && !NF->BodyAllCheckBox->isChecked())
        BodyQuery.close();
    NF->DateComboBox->setEnabled(false);
    NF->DateComboBox->resetToAll();
    if (State.Closing)
        return;
    if (State.ModelID > 0) {
        if (!NF->BodyAllCheckBox->isChecked()) {
            BodyQuery.setSQL(BodiesOfModelStatement(State.MarkID, State.ModelID));
            BodyQuery.open();
        }
        // Must come after the body query is opened: that open runs BodyChanged, which disables and
        // resets the period list and would undo the fill.
        FillReleasePeriods(NF->DateComboBox);
        NF->DateComboBox->setEnabled(true);
    }
    ReleasePeriodChanged();
    // BodyListMarkWide still tells what the list held before this call, so the mark's bodies are
    // loaded only when the box has just been switched on. The flag is brought up to date below,
    // after this test.
    if (!State.BodyListMarkWide && NF->BodyAllCheckBox->isChecked()) {
        BodyQuery.setSQL(BodiesOfMarkStatement(State.MarkID));
        BodyQuery.open();
    }
    NF->BodyAllCheckBox->setEnabled(true);
    State.BodyListMarkWide = NF->BodyAllCheckBox->isChecked();
    ClearFiltersAndSearch();
}

void TMainWindow::BodyChanged()
{
    TSearchHoldRaise hold(State.SearchHold, 1);
    BodyQuery.locate(QStringLiteral("Body_ID"), State.BodyID);
    NF->DateComboBox->setEnabled(false);
    NF->DateComboBox->resetToAll();
    if (State.Closing)
        return;
    if (State.BodyID > 0) {
        // BodyID was stored before this handler ran, so the periods are now read for the chosen
        // body as well.
        FillReleasePeriods(NF->DateComboBox);
        NF->DateComboBox->setEnabled(true);
    }
    ReleasePeriodChanged();
    ClearFiltersAndSearch();
}

void TMainWindow::ReleasePeriodChanged()
{
    TSearchHoldRaise hold(State.SearchHold, 1);
    // Both lists depend on the period and are emptied first; their close handlers set EngineID and
    // TransmissionID to 0.
    EngineQuery.close();
    TransQuery.close();
    // Index 0 is "All" and -1 an empty list, so engines and transmissions are offered only once a
    // particular period is chosen.
    if (NF->DateComboBox->isEnabled() && NF->DateComboBox->currentIndex() > 0) {
        if (MarkQuery.active() && MarkQuery.fieldInt(QStringLiteral("BodyBased")) == 0) {
            // The model takes precedence: with both a model and a body chosen, the engines are
            // those of the model. Marks with a BodyBased value above 0 get no engine list, only
            // transmissions.
            if (State.ModelID > 0) {
                EngineQuery.setSQL(EnginesOfModelStatement(State.MarkID, State.ModelID));
                EngineQuery.open();
            } else if (State.BodyID > 0) {
                EngineQuery.setSQL(EnginesOfBodyStatement(State.MarkID, State.BodyID));
                EngineQuery.open();
            }
        }
        TransQuery.setParam(QStringLiteral(":Mark"), State.MarkID);
        TransQuery.open();
    }
    ClearFiltersAndSearch();
}

void TMainWindow::EngineChanged()
{
    // Closing the engine query also runs this handler, so it must do nothing while the window is
    // closing.
    if (State.Closing)
        return;
    TSearchHoldRaise hold(State.SearchHold, 1);
    EngineQuery.locate(QStringLiteral("Engine_ID"), State.EngineID);
    ClearFiltersAndSearch();
}

void TMainWindow::TransmissionChanged()
{
    if (State.Closing)
        return;
    TSearchHoldRaise hold(State.SearchHold, 1);
    TransQuery.locate(QStringLiteral("Transmission_ID"), State.TransmissionID);
    ClearFiltersAndSearch();
}

// Callers disable the list first, because clearing it and setting its index emit
// currentIndexChanged. The statement is built from the ids in State, which must be current.
void TMainWindow::FillReleasePeriods(TIdComboBox *list)
{
    list->setUpdatesEnabled(false);
    // The destructor turns repainting on again on every way out, including an exception from the
    // query.
    struct Restore
    {
        TIdComboBox *list;
        ~Restore() { list->setUpdatesEnabled(true); }
    } restore {list};
    list->clear();
    DateQuery.close();
    DateQuery.setSQL(ReleasePeriodStatement({State.SelectedVendorID, State.SelectedGroupID,
                                             State.MarkID, State.ModelID, State.BodyID}));
    DateQuery.open();
    // "All" has to be the first entry: ReleasePeriodChanged treats index 0 as no period chosen.
    list->addIdItem(_("All"), 0);
    const int beginColumn = DateQuery.fieldIndex(QStringLiteral("Begin"));
    const int endColumn = DateQuery.fieldIndex(QStringLiteral("End"));
    // A NULL year gives 0, a number gives itself, and text that is not a number gives the
    // fallback.
    auto year = [this](int row, int column, int fallback) {
        if (DateQuery.isNull(row, column))
            return 0;
        bool ok = false;
        const int value = DateQuery.text(row, column).trimmed().toInt(&ok);
        return ok ? value : fallback;
    };
    for (int row = 0; row < DateQuery.recordCount(); ++row) {
        const int begin = year(row, beginColumn, 1899);
        const int end = year(row, endColumn, 2047);
        // A begin before 1970, and so also 0 or the fallback 1899, leaves the left side empty.
        // 1995 and 2003 give "95-03"; 1995 with a NULL end gives "95-"; a NULL begin with 2003
        // gives "-03".
        QString label = begin >= 1970 ? YearDigits(begin) : QString();
        label += QLatin1Char('-');
        // An end later than the current year is left out of the label, so 1995 with the fallback
        // 2047 shows "95-" while the current year is below 2047. The entry's code still receives
        // the full end value.
        if (State.CurrentYear >= end && end > 0)
            label += YearDigits(end);
        if (label != QLatin1String("-"))
            list->addIdItem(label, EncodeReleasePeriod(begin, end));
    }
    DateQuery.close();
    if (list->count() > 0)
        list->setCurrentIndex(0);
}
