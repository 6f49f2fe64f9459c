// TCarCascade: the category and car lists' queries and the handlers of their choices.
#include "app/CarCascade.h"

#include "core/MainState.h"
#include "core/Translation.h"
#include "navigation/NavigationPanels.h"
#include "search/SearchChoices.h"
#include "widgets/ComboQuery.h"
#include "widgets/IdComboBox.h"

#include <QComboBox>

using TList = TNavigationPanels::TList;

namespace {

// Two-digit year text of a release period label ("1995" gives "95").
QString YearDigits(int year)
{
    // Cuts the digits as text, so a leading zero stays: 2005 gives "05", not "5". It takes the
    // third and fourth characters, so the year has to have four digits.
    return QString::number(year).mid(2, 2);
}

} // namespace

// Hands the eight queries the same catalogue by address and keeps a reference to the state, so
// both must outlive the cascade. Nothing is connected or opened yet, and m_panels stays null until
// Connect has run.
TCarCascade::TCarCascade(TDatabase &catalog, TMainState &state, std::function<void()> requestSearch)
    : State(state)
    , m_requestSearch(std::move(requestSearch))
{
    for (TQuery *q : {&SubGroupQuery, &MarkQuery, &ModelQuery, &TransQuery, &FakeModelQuery,
                      &DateQuery, &BodyQuery, &EngineQuery})
        q->setDatabase(&catalog);
}

TCarCascade::~TCarCascade() = default;

// Sets the statements whose text does not depend on a choice in the lists. Those for bodies,
// engines and release periods are built from the chosen IDs and set just before each opening, in
// MarkChanged, ModelChanged, ReleasePeriodChanged and FillReleasePeriods.
void TCarCascade::InstallStatements(const QString &languageColumnPrefix)
{
    SubGroupQuery.setSQL(CategoryListStatement(languageColumnPrefix));
    MarkQuery.setSQL(MarkListStatement());
    ModelQuery.setSQL(ModelListStatement());
    TransQuery.setSQL(TransmissionListStatement());
    FakeModelQuery.setSQL(TextLinkListStatement());
}

void TCarCascade::Connect(TNavigationPanels &panels)
{
    // Set first, because both connect steps reach the lists through it. A second call of Connect
    // would add each handler again, and an opening or a choice would then run its cascade twice.
    m_panels = &panels;
    ConnectQueries();
    ConnectLists();
}

void TCarCascade::SetTextLinkVendor(int32_t vendorId)
{
    FakeModelQuery.setParam(QStringLiteral(":Vendor"), vendorId);
}

void TCarCascade::OpenLists()
{
    // The mode picks the upper list; the category query serves both modes. Each open fills its
    // list in the query's afterOpen handler, so the state already holds the lists' IDs when this
    // returns.
    if (State.TrueModelMode)
        MarkQuery.open();
    else
        FakeModelQuery.open();
    SubGroupQuery.open();
}

void TCarCascade::CloseLists()
{
    // Closes the queries of both modes, so it does not matter which mode opened them. The model
    // and body queries are not named here because the close of the mark query runs MarkChanged,
    // which closes them.
    for (TQuery *q : {&SubGroupQuery, &MarkQuery, &FakeModelQuery})
        q->close();
}

void TCarCascade::ResetLists()
{
    if (m_panels)
        m_panels->ResetCarLists();
}

bool TCarCascade::CurrentMarkBodyBased() const
{
    // Reads the query's current row, so the answer holds for the chosen mark only while the query
    // stands on it; MarkChanged moves it there with locate. False while the query is closed.
    return MarkQuery.active() && MarkQuery.fieldInt(QStringLiteral("BodyBased")) != 0;
}

QHash<qint64, QString> TCarCascade::CategoryNames() const
{
    QHash<qint64, QString> categories;
    if (SubGroupQuery.active()) {
        // The column positions are looked up once and the rows read by number, without locate. If
        // an ID came twice, the later row's name would replace the earlier one.
        const int id = SubGroupQuery.fieldIndex(QStringLiteral("SubGroup_ID"));
        const int name = SubGroupQuery.fieldIndex(QStringLiteral("Name"));
        for (int row = 0; row < SubGroupQuery.recordCount(); ++row)
            categories.insert(SubGroupQuery.integer(row, id), SubGroupQuery.text(row, name));
    }
    return categories;
}

void TCarCascade::ClearFiltersAndSearch()
{
    if (m_panels) {
        // The inner block ends the hold before the request below. Without the hold, clearing the
        // filter fields would ask for searches of its own, as filterTextChanged and
        // propertyFilterChanged are both connected to m_requestSearch.
        TSearchHoldRaise hold(State.SearchHold, 1);
        m_panels->ClearFilterTexts();
        m_panels->ClearPropertyValues();
    }
    m_requestSearch();
}

void TCarCascade::ConnectQueries()
{
    // The lists the start-up sequence fills by opening their queries.
    auto categoryList = [this] {
        return State.TrueModelMode ? m_panels->list(TList::Category)
                                   : m_panels->list(TList::TextLinkCategory);
    };
    connect(&SubGroupQuery, &TQuery::afterOpen, this, [this, categoryList] {
        if (State.Closing)
            return;
        TIdComboBox *list = categoryList();
        FillComboFromQuery(SubGroupQuery, list, QStringLiteral("SubGroup_ID"), TFirstItem::All,
                           QStringLiteral("Name"));
        // The state takes the ID before the handler runs, since ApplyCategoryKinds reads
        // State.SubGroupID and not the list.
        State.SubGroupID = list->currentId();
        list->setEnabled(true);
        if (State.TrueModelMode)
            CategoryChanged();
        else
            FakeCategoryChanged();
    });
    connect(&SubGroupQuery, &TQuery::beforeClose, this, [this, categoryList] {
        TIdComboBox *list = categoryList();
        list->setEnabled(false);
        list->resetToAll();
        if (State.TrueModelMode)
            CategoryChanged();
        else
            FakeCategoryChanged();
        State.SubGroupID = 0;
    });
    connect(&MarkQuery, &TQuery::afterOpen, this, [this] {
        // An enabled mark list counts as filled already, and a further open leaves it and the
        // choice in it alone. The beforeClose handler disables it, so the next open after a close
        // fills it again.
        if (State.Closing || m_panels->list(TList::Mark)->isEnabled())
            return;
        FillComboFromQuery(MarkQuery, m_panels->list(TList::Mark), QStringLiteral("Mark_ID"),
                           TFirstItem::All, QStringLiteral("Name"));
        State.MarkID = m_panels->list(TList::Mark)->currentId();
        m_panels->list(TList::Mark)->setEnabled(true);
        MarkChanged();
    });
    connect(&MarkQuery, &TQuery::beforeClose, this, [this] {
        m_panels->list(TList::Mark)->setEnabled(false);
        m_panels->list(TList::Mark)->resetToAll();
        // Zeroed before MarkChanged runs, which then closes the lists below and stops there. With
        // the old ID still set it would open the model list again in the middle of the close.
        State.MarkID = 0;
        MarkChanged();
    });
    connect(&FakeModelQuery, &TQuery::afterOpen, this, [this] {
        if (State.Closing)
            return;
        TIdComboBox *list = m_panels->list(TList::TextLink);
        list->clear();
        for (int row = 0; row < FakeModelQuery.recordCount(); ++row)
            list->addIdItem(
                FakeModelQuery.text(row, FakeModelQuery.fieldIndex(QStringLiteral("TextLink"))),
                int(FakeModelQuery.integer(row,
                                           FakeModelQuery.fieldIndex(QStringLiteral("Model")))));
        // This list has no "All" item, so "no link chosen" is index -1 here, not 0.
        list->setCurrentIndex(-1);
        list->setEnabled(true);
    });
    connect(&FakeModelQuery, &TQuery::beforeClose, this, [this] {
        m_panels->list(TList::TextLink)->setEnabled(false);
        m_panels->list(TList::TextLink)->clear();
    });
}

void TCarCascade::ConnectLists()
{
    ConnectCarLists();
    ConnectTextLinkList();
    ConnectSearchRequests();
}

// The car-table lists and both category lists: a choice syncs the query and runs the cascade.
void TCarCascade::ConnectCarLists()
{
    // Fill and reset handlers of the lists below the mark.
    auto connectList = [this](TQuery &query, TIdComboBox *list, const char *idColumn, int32_t &id,
                              void (TCarCascade::*changed)()) {
        // The query and the ID are captured by reference: they are members of this object and of
        // the state, not locals of this method, so they are still there when the signal comes. The
        // pointer to the changed handler lets one lambda serve four lists.
        connect(&query, &TQuery::afterOpen, this, [this, &query, list, idColumn, &id, changed] {
            list->setEnabled(false);
            FillComboFromQuery(query, list, QString::fromLatin1(idColumn), TFirstItem::All,
                               QStringLiteral("Name"));
            id = list->currentId();
            list->setEnabled(true);
            (this->*changed)();
        });
        connect(&query, &TQuery::beforeClose, this, [this, list, &id, changed] {
            list->setEnabled(false);
            list->resetToAll();
            // The ID is cleared before the changed handler, which therefore sees "nothing chosen"
            // and closes or resets what hangs below instead of refilling it.
            id = 0;
            (this->*changed)();
        });
        connect(list, &TIdComboBox::itemSelected, this,
                [this, &query, list, idColumn, &id, changed] {
                    SyncQueryToCombo(list, query, QString::fromLatin1(idColumn));
                    // Choosing the same item again syncs the query's row but does not run the
                    // cascade, which would empty the lists below and the filters for nothing.
                    if (list->currentId() != id) {
                        id = list->currentId();
                        (this->*changed)();
                    }
                });
    };
    connectList(ModelQuery, m_panels->list(TList::Model), "Model_ID", State.ModelID,
                &TCarCascade::ModelChanged);
    connectList(BodyQuery, m_panels->list(TList::Body), "Body_ID", State.BodyID,
                &TCarCascade::BodyChanged);
    connectList(EngineQuery, m_panels->list(TList::Engine), "Engine_ID", State.EngineID,
                &TCarCascade::EngineChanged);
    connectList(TransQuery, m_panels->list(TList::Transmission), "Transmission_ID",
                State.TransmissionID, &TCarCascade::TransmissionChanged);

    connect(m_panels->list(TList::Mark), &TIdComboBox::itemSelected, this, [this] {
        SyncQueryToCombo(m_panels->list(TList::Mark), MarkQuery, QStringLiteral("Mark_ID"));
        if (m_panels->list(TList::Mark)->currentId() != State.MarkID) {
            State.MarkID = m_panels->list(TList::Mark)->currentId();
            MarkChanged();
        }
    });
    for (TIdComboBox *list :
         {m_panels->list(TList::Category), m_panels->list(TList::TextLinkCategory)}) {
        connect(list, &TIdComboBox::itemSelected, this, [this, list] {
            // Both category lists show the rows of one query and write one ID, whichever mode is
            // on.
            SyncQueryToCombo(list, SubGroupQuery, QStringLiteral("SubGroup_ID"));
            if (list->currentId() != State.SubGroupID) {
                State.SubGroupID = list->currentId();
                CategoryChanged();
            }
        });
    }
    connect(m_panels->list(TList::ReleasePeriod), qOverload<int>(&QComboBox::currentIndexChanged),
            this, [this] {
                // Code that refills this list disables it first, so the index changes of clearing
                // and filling are ignored here. ModelChanged and BodyChanged then call
                // ReleasePeriodChanged themselves, once, when the list is complete.
                if (m_panels->list(TList::ReleasePeriod)->isEnabled())
                    ReleasePeriodChanged();
            });
    connect(m_panels, &TNavigationPanels::bodyListChoiceClicked, this, [this] {
        // The box has no handler of its own because ModelChanged already decides whether the
        // bodies come from the mark or from the model. Setting it from code while it is disabled
        // does not start that.
        if (m_panels->bodyListChoiceEnabled())
            ModelChanged();
    });
}

// The text-link list: emptied by hand it chooses no link; a new link empties the filters and
// asks for a search.
void TCarCascade::ConnectTextLinkList()
{
    connect(m_panels->list(TList::TextLink), &QComboBox::editTextChanged, this,
            [this](const QString &text) {
                // Acts only while a link is still chosen. Setting the index to -1 makes this
                // condition false, so a further text change caused by it does not run the
                // selection handler a second time.
                if (text.trimmed().isEmpty()
                    && m_panels->list(TList::TextLink)->currentIndex() >= 0) {
                    m_panels->list(TList::TextLink)->hidePopup();
                    m_panels->list(TList::TextLink)->setCurrentIndex(-1);
                    m_panels->list(TList::TextLink)->runSelectionHandler();
                }
            });
    connect(m_panels->list(TList::TextLink), &TIdComboBox::itemSelected, this, [this] {
        const int index = m_panels->list(TList::TextLink)->currentIndex();
        // Compared by index, since the link's position is what the state remembers; choosing the
        // same link again keeps the filters the user has typed.
        if (index == State.FakeModelIndex)
            return;
        State.FakeModelIndex = index;
        // In text-link mode ModelID carries the ID of the link. No link is -1, unlike the car
        // lists, where 0 stands for "All".
        State.ModelID = index < 0 ? -1 : m_panels->list(TList::TextLink)->itemId(index);
        ClearFiltersAndSearch();
    });
}

// The filter panel's Reset, the dimension panels, the filter fields and the sort list.
void TCarCascade::ConnectSearchRequests()
{
    connect(m_panels, &TNavigationPanels::resetClicked, this, &TCarCascade::ResetNavigation);
    connect(m_panels, &TNavigationPanels::propertyFilterChanged, this,
            [this] { m_requestSearch(); });

    // The filter fields and the sort list ask for a search on every change.
    connect(m_panels, &TNavigationPanels::filterTextChanged, this, [this] { m_requestSearch(); });
    connect(m_panels->list(TList::Sort), qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] {
                // A disabled sort list can be changed from code without asking for a search.
                if (m_panels->list(TList::Sort)->isEnabled())
                    m_requestSearch();
            });
}

void TCarCascade::ResetNavigation()
{
    // Lives to the end of the method, so the nested handlers and the clearing at the end all run
    // inside one hold.
    TSearchHoldRaise hold(State.SearchHold, 1);
    if (State.TrueModelMode) {
        m_panels->list(TList::Category)->setCurrentIndex(0);
        // Run by hand after each index change, so that the state and the lists below follow. When
        // the list stood on "All" already, the handler finds the same ID and does nothing.
        m_panels->list(TList::Category)->runSelectionHandler();
        m_panels->list(TList::Mark)->setCurrentIndex(0);
        m_panels->list(TList::Mark)->runSelectionHandler();
    } else {
        m_panels->list(TList::TextLinkCategory)->setCurrentIndex(0);
        m_panels->list(TList::TextLinkCategory)->runSelectionHandler();
        m_panels->list(TList::TextLink)->setCurrentIndex(-1);
        // Typed text that matches no item would stay in the field after the index is -1, so it is
        // emptied separately.
        m_panels->list(TList::TextLink)->setEditText(QString());
        m_panels->list(TList::TextLink)->runSelectionHandler();
        m_panels->ResetTypeLists();
    }
    // Needed even though the handlers above end in a search request: when no choice differed from
    // "All", none of them ran, and the filters would keep their texts.
    ClearFiltersAndSearch();
}

void TCarCascade::ApplyCategoryKinds()
{
    // Moves the query to the chosen category so that Special is read from its row. For "All" (ID
    // 0) there is no such row, and the value is taken as 0 below.
    SubGroupQuery.locate(QStringLiteral("SubGroup_ID"), State.SubGroupID);
    const qint64 special = State.SubGroupID > 0 && SubGroupQuery.active()
        ? SubGroupQuery.fieldInt(QStringLiteral("Special"))
        : 0;
    const lookup::TKindSet kinds
        = lookup::CategoryPropertyKinds(State.SubGroupID, special, State.GroupSpecialKinds);
    // The changed flag is raised only when the set really differs. It is not lowered here when the
    // set stays the same, so an earlier change is still marked.
    if (kinds != State.PropertyKinds) {
        State.PropertyKinds = kinds;
        State.PropertyKindsChanged = true;
    }
}

void TCarCascade::CategoryChanged()
{
    if (State.Closing)
        return;
    TSearchHoldRaise hold(State.SearchHold, 1);
    ApplyCategoryKinds();
    m_requestSearch();
}

void TCarCascade::FakeCategoryChanged()
{
    if (State.Closing)
        return;
    TSearchHoldRaise hold(State.SearchHold, 1);
    ApplyCategoryKinds();
    // In text-link mode the type lists depend on the category too, so they are reset after the
    // kinds are known and before the search is asked for.
    m_panels->ResetTypeListsForCategory();
    m_requestSearch();
}

void TCarCascade::MarkChanged()
{
    TSearchHoldRaise hold(State.SearchHold, 1);
    // Puts the query on the chosen mark's row; the BodyBased test further down and the one in
    // ReleasePeriodChanged read that row.
    MarkQuery.locate(QStringLiteral("Mark_ID"), State.MarkID);
    // Unchecked before the lists close: the model list's close runs ModelChanged, which would
    // otherwise list the whole new mark's bodies while the box is still checked from the old one.
    m_panels->SetBodyListMarkWide(false);
    BodyQuery.close();
    ModelQuery.close();
    // Comes after the closes, because the close of the model query runs ModelChanged, which ends
    // by enabling the box again.
    m_panels->SetBodyListChoiceEnabled(false);
    m_panels->SetBodyListMarkWide(false);
    if (State.Closing)
        return;
    if (State.MarkID > 0) {
        ModelQuery.setParam(QStringLiteral(":Mark"), State.MarkID);
        ModelQuery.open();
        // The model list is opened first: its fill runs ModelChanged with the box unchecked, which
        // closes the body query and records the box as unchecked. Bodies opened before that would
        // be lost.
        if (MarkQuery.fieldInt(QStringLiteral("BodyBased")) > 0) {
            BodyQuery.setSQL(BodiesOfMarkStatement(State.MarkID));
            m_panels->SetBodyListMarkWide(true);
            BodyQuery.open();
            // The box was checked while disabled, so no ModelChanged recorded it: the list now
            // holds the make's bodies, and the first model choice must not reopen it (its
            // close would reset the release periods just filled, and drop a jump's body).
            State.BodyListMarkWide = true;
        }
        m_panels->SetBodyListChoiceEnabled(true);
    }
    ClearFiltersAndSearch();
}

void TCarCascade::ModelChanged()
{
    TSearchHoldRaise hold(State.SearchHold, 1);
    ModelQuery.locate(QStringLiteral("Model_ID"), State.ModelID);
    // The bodies of the whole mark do not depend on the model, so they stay when the box is
    // checked now or was at the last run. Otherwise the list belongs to the old model and is
    // closed.
    if (!State.BodyListMarkWide && !m_panels->bodyListMarkWide())
        BodyQuery.close();
    // Disabled before the reset, so that the list's own index handler does not run
    // ReleasePeriodChanged in between.
    m_panels->list(TList::ReleasePeriod)->setEnabled(false);
    m_panels->list(TList::ReleasePeriod)->resetToAll();
    if (State.Closing)
        return;
    if (State.ModelID > 0) {
        if (!m_panels->bodyListMarkWide()) {
            // Opened before the release periods are filled: the fill of the body list runs
            // BodyChanged, which resets and disables the period list.
            BodyQuery.setSQL(BodiesOfModelStatement(State.MarkID, State.ModelID));
            BodyQuery.open();
        }
        FillReleasePeriods(m_panels->list(TList::ReleasePeriod));
        m_panels->list(TList::ReleasePeriod)->setEnabled(true);
    }
    // The period list stands on "All" or is disabled at this point, so this call closes the engine
    // and transmission lists of the previous model.
    ReleasePeriodChanged();
    if (!State.BodyListMarkWide && m_panels->bodyListMarkWide()) {
        BodyQuery.setSQL(BodiesOfMarkStatement(State.MarkID));
        BodyQuery.open();
    }
    m_panels->SetBodyListChoiceEnabled(true);
    State.BodyListMarkWide = m_panels->bodyListMarkWide();
    ClearFiltersAndSearch();
}

void TCarCascade::BodyChanged()
{
    TSearchHoldRaise hold(State.SearchHold, 1);
    BodyQuery.locate(QStringLiteral("Body_ID"), State.BodyID);
    m_panels->list(TList::ReleasePeriod)->setEnabled(false);
    m_panels->list(TList::ReleasePeriod)->resetToAll();
    if (State.Closing)
        return;
    // The periods are narrowed by mark, model and body together, as FillReleasePeriods takes all
    // three IDs from the state.
    if (State.BodyID > 0) {
        FillReleasePeriods(m_panels->list(TList::ReleasePeriod));
        m_panels->list(TList::ReleasePeriod)->setEnabled(true);
    }
    ReleasePeriodChanged();
    ClearFiltersAndSearch();
}

void TCarCascade::ReleasePeriodChanged()
{
    TSearchHoldRaise hold(State.SearchHold, 1);
    // Both lists are closed whatever comes next, as their rows belong to the previous period. They
    // are opened again only for a real period; index 0 is "All" and leaves them closed.
    EngineQuery.close();
    TransQuery.close();
    if (m_panels->list(TList::ReleasePeriod)->isEnabled()
        && m_panels->list(TList::ReleasePeriod)->currentIndex() > 0) {
        // Engines are listed only for marks whose BodyBased is 0. The model goes before the body:
        // with ModelID 12 and BodyID 5 the engines of model 12 are listed, and the body counts
        // only when no model is chosen.
        if (MarkQuery.active() && MarkQuery.fieldInt(QStringLiteral("BodyBased")) == 0) {
            if (State.ModelID > 0) {
                EngineQuery.setSQL(EnginesOfModelStatement(State.MarkID, State.ModelID));
                EngineQuery.open();
            } else if (State.BodyID > 0) {
                EngineQuery.setSQL(EnginesOfBodyStatement(State.MarkID, State.BodyID));
                EngineQuery.open();
            }
        }
        // Transmissions depend on the mark alone, so they are opened also when no engine list was.
        TransQuery.setParam(QStringLiteral(":Mark"), State.MarkID);
        TransQuery.open();
    }
    ClearFiltersAndSearch();
}

void TCarCascade::EngineChanged()
{
    if (State.Closing)
        return;
    TSearchHoldRaise hold(State.SearchHold, 1);
    // Nothing hangs below the engine, so the handler only keeps the query on the chosen row and
    // asks for a search.
    EngineQuery.locate(QStringLiteral("Engine_ID"), State.EngineID);
    ClearFiltersAndSearch();
}

void TCarCascade::TransmissionChanged()
{
    if (State.Closing)
        return;
    TSearchHoldRaise hold(State.SearchHold, 1);
    TransQuery.locate(QStringLiteral("Transmission_ID"), State.TransmissionID);
    ClearFiltersAndSearch();
}

void TCarCascade::FillReleasePeriods(TIdComboBox *list)
{
    list->setUpdatesEnabled(false);
    // Turns the list's painting back on at every way out, also when opening the query throws.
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
    list->addIdItem(_("All"), 0);
    const int beginColumn = DateQuery.fieldIndex(QStringLiteral("Begin"));
    const int endColumn = DateQuery.fieldIndex(QStringLiteral("End"));
    auto year = [this](int row, int column, int fallback) {
        // An empty field and an unreadable one differ: null gives 0, meaning no year, while text
        // that is not a number gives the caller's fallback.
        if (DateQuery.isNull(row, column))
            return 0;
        bool ok = false;
        const int value = DateQuery.text(row, column).trimmed().toInt(&ok);
        return ok ? value : fallback;
    };
    for (int row = 0; row < DateQuery.recordCount(); ++row) {
        // The fallbacks lie outside what the label shows: 1899 is below the 1970 limit, and 2047
        // is hidden as long as the current year is earlier.
        const int begin = year(row, beginColumn, 1899);
        const int end = year(row, endColumn, 2047);
        // With the current year 2010, the years 1995 and 2001 give "95-01", 1995 without an end
        // gives "95-", and 1960 to 1975 gives "-75". An end still in the future is left out like a
        // missing one.
        QString label = begin >= 1970 ? YearDigits(begin) : QString();
        label += QLatin1Char('-');
        if (State.CurrentYear >= end && end > 0)
            label += YearDigits(end);
        // A bare "-" has neither year to show and gets no item. The item's ID is made from the
        // full years, so a begin of 1960 is still in it though the label hides it.
        if (label != QLatin1String("-"))
            list->addIdItem(label, lookup::EncodeReleasePeriod(begin, end));
    }
    DateQuery.close();
    if (list->count() > 0)
        list->setCurrentIndex(0);
}
