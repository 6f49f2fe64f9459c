// TCarCascade: the category and car lists of the navigation panels with the catalogue queries that
// fill them; each choice refills the lists below it and asks for one search at its end.
#pragma once

#include "catalog/Query.h"

#include <QHash>
#include <QObject>
#include <functional>

class TDatabase;
class TIdComboBox;
class TNavigationPanels;
struct TMainState;

// The cascade of the category, make, model, body, release period, engine and transmission lists
// (car-table mode) and of the category and text-link lists (text-link mode). It owns their
// queries; the main window owns the state they write and the search they ask for.
class TCarCascade : public QObject
{
public:
    TCarCascade(TDatabase &catalog, TMainState &state, std::function<void()> requestSearch);
    ~TCarCascade() override;

    // The list statements; the category names in the interface's language.
    void InstallStatements(const QString &languageColumnPrefix);
    // Connects the queries to the panels' lists and the lists to the cascade; once.
    void Connect(TNavigationPanels &panels);

    // The text links listed are those of this vendor (before OpenLists).
    void SetTextLinkVendor(int32_t vendorId);
    // Opens the make or the text-link list of the mode, then the category list: their fill
    // runs the cascade below them.
    void OpenLists();
    void CloseLists();
    // Every list back to "All" before a new vendor and group.
    void ResetLists();

    // Puts every navigation choice back to "All", empties the filters and searches once.
    void ResetNavigation();
    // Empties the text and property filter fields and asks for a search.
    void ClearFiltersAndSearch();
    // The model choice (or the "for all models" box) changed: bodies and release periods again.
    void ModelChanged();

    // Whether the chosen make lists its bodies without a model.
    bool CurrentMarkBodyBased() const;
    // The names of the listed categories by their IDs (empty before the list is open).
    QHash<qint64, QString> CategoryNames() const;
    // The category list's query (its statement is checked by the tests of the language).
    const TQuery &categoryQuery() const { return SubGroupQuery; }

private:
    void ConnectQueries();
    void ConnectLists();
    void ConnectCarLists();
    void ConnectTextLinkList();
    void ConnectSearchRequests();
    void ApplyCategoryKinds();
    void CategoryChanged();
    void FakeCategoryChanged();
    void MarkChanged();
    void BodyChanged();
    void ReleasePeriodChanged();
    void EngineChanged();
    void TransmissionChanged();
    void FillReleasePeriods(TIdComboBox *list);

    TMainState &State;
    std::function<void()> m_requestSearch;
    TNavigationPanels *m_panels = nullptr;
    TQuery SubGroupQuery, MarkQuery, ModelQuery, TransQuery, FakeModelQuery;
    TQuery DateQuery, BodyQuery, EngineQuery;
};
