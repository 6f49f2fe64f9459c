// FiltersInForce, ClearFilterInForce, TFiltersInForcePanel: what narrows an empty result list, as
// the user reads it, and one click to clear each filter.
#pragma once

#include "lookup/LookupCriteria.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class TNavigationPanels;
struct TMainState;

// The filters the list message names; each is cleared on its own.
enum class TFilterKind { Category, Car, Code, Name, Oem, Dimensions };

struct TFilterInForce
{
    TFilterKind kind;
    QString text; // "Category: Brake pads"
    bool operator==(const TFilterInForce &) const = default;
};

// What the lists show of the choices in force, by the user's words.
struct TFilterNames
{
    QString category; // the chosen category's name
    QString car; // the chosen make, model, body, ... or the text link
    QStringList dimensions; // "Outer CVJ", "A: 22", ... of every dimension panel in force
};

// Whether the sizes of a kind narrow the search of `c`: the CV joint by a type or a value, the
// arm bush and bearing by a type, the piston and brake pad by a value; only where the search
// reads the kind.
bool DimensionFilterInForce(const lookup::SearchCriteria &c, lookup::TPropertyKind kind);

// The filters of `c` in force, in the order category, car, code, name, OEM, dimensions.
std::vector<TFilterInForce> FiltersInForce(const lookup::SearchCriteria &c,
                                           const TFilterNames &names);

// The names of the choices the navigation panels show.
TFilterNames FilterNamesOf(const TNavigationPanels &panels, const lookup::SearchCriteria &c);

// Clears one filter as the user would with the lists and fields, then asks for one search.
// Clearing the car keeps the code, name and OEM texts (the car lists' own change empties them).
void ClearFilterInForce(TFilterKind kind, TNavigationPanels &panels, TMainState &state,
                        const std::function<void()> &requestSearch);

// Below the "No parts found" message of the result list: "Filters in force:" and a button for
// each, which clears it.
class TFiltersInForcePanel : public QWidget
{
public:
    TFiltersInForcePanel(std::function<std::vector<TFilterInForce>()> filters,
                         std::function<void(TFilterKind)> clear, QWidget *parent);
    // Shown with the filters in force now, or hidden.
    void ShowFilters(bool shown);

private:
    std::function<std::vector<TFilterInForce>()> m_filters;
    std::function<void(TFilterKind)> m_clear;
};
