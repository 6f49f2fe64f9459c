// FiltersInForce, ClearFilterInForce and TFiltersInForcePanel.
#include "app/FiltersInForce.h"

#include "app/PanelStacking.h"
#include "core/MainState.h"
#include "core/TextUtil.h"
#include "core/Translation.h"
#include "lookup/LookupText.h"
#include "navigation/NavigationPanels.h"
#include "widgets/IdComboBox.h"

#include <QLabel>
#include <QLayoutItem>
#include <QPushButton>
#include <QVBoxLayout>

using lookup::TPropertyKind;
using TList = TNavigationPanels::TList;
using TFilterField = TNavigationPanels::TFilterField;

namespace {

// Works out which search filters narrow the result, names them for the user and lets each be taken
// away with a click. FiltersInForce decides from the search criteria, with FilterNamesOf supplying
// the texts from the navigation panels' lists. The panel asks its filters callback for the entries
// and builds one button for each; a click reaches the clear callback with the filter's kind.
// ClearFilterInForce resets the matching controls and then requests a search. The kinds in this
// array are both tested and named in its order.
constexpr TPropertyKind kDimensionKinds[]
    = {TPropertyKind::CvJoint, TPropertyKind::ArmBush, TPropertyKind::Bearing,
       TPropertyKind::CylinderPiston, TPropertyKind::BrakePad};

bool AnyValue(const lookup::PropertyFilter &filter)
{
    for (int i = 0; i < 5; ++i) {
        if (filter.IsSet(i))
            return true;
    }
    return false;
}

// A text of nothing but blanks does not count as a filter.
bool HasText(const std::string &text)
{
    return !lookup::TrimSearchBlanks(text).empty();
}

} // namespace

bool DimensionFilterInForce(const lookup::SearchCriteria &c, TPropertyKind kind)
{
    // Values left in a property panel that the present mode and group do not allow are ignored.
    if (!PropertyPanelAllowed(kind, c.TrueModelMode, c.PropertyKinds))
        return false;
    const lookup::PropertyFilter &filter = c.Filter(kind);
    switch (kind) {
    case TPropertyKind::CvJoint:
        // What counts differs by kind. With Type -1 and one value set, a CvJoint filter is in
        // force, but an ArmBush or Bearing filter is not, since those need a chosen type.
        // CylinderPiston and BrakePad go by their values alone and ignore Type.
        return filter.Type >= 0 || AnyValue(filter);
    case TPropertyKind::ArmBush:
    case TPropertyKind::Bearing:
        return filter.Type >= 0;
    case TPropertyKind::CylinderPiston:
    case TPropertyKind::BrakePad:
        break;
    }
    return AnyValue(filter);
}

std::vector<TFilterInForce> FiltersInForce(const lookup::SearchCriteria &c,
                                           const TFilterNames &names)
{
    std::vector<TFilterInForce> filters;
    const auto add = [&](TFilterKind kind, const QString &format, const QString &value) {
        filters.push_back({kind, FormatText(format, {value})});
    };
    if (c.SubGroupID > 0)
        add(TFilterKind::Category, _("Category: %s"), names.category);
    // In true model mode a chosen mark makes the car filter; otherwise the mere presence of a text
    // link does, even an empty one.
    const bool car = c.TrueModelMode ? c.MarkID > 0 : c.TextLink.has_value();
    if (car)
        add(TFilterKind::Car, _("Car: %s"), names.car);
    if (HasText(c.CodeText))
        add(TFilterKind::Code, _("Code: %s"), QString::fromStdString(c.CodeText).trimmed());
    if (HasText(c.NameText))
        add(TFilterKind::Name, _("Name: %s"), QString::fromStdString(c.NameText).trimmed());
    if (HasText(c.OemText))
        add(TFilterKind::Oem, _("OEM: %s"), QString::fromStdString(c.OemText).trimmed());
    for (const TPropertyKind kind : kDimensionKinds) {
        if (DimensionFilterInForce(c, kind)) {
            // One entry stands for all dimension kinds, since names.dimensions already holds the
            // texts of each kind in force; going on after the first would repeat it.
            add(TFilterKind::Dimensions, _("Dimensions: %s"), names.dimensions.join(u", "));
            break;
        }
    }
    return filters;
}

// Must be given the same criteria as FiltersInForce: the mode picks the lists to read, and both
// use DimensionFilterInForce, so the texts match the filters reported.
TFilterNames FilterNamesOf(const TNavigationPanels &panels, const lookup::SearchCriteria &c)
{
    TFilterNames names;
    names.category
        = panels.list(c.TrueModelMode ? TList::Category : TList::TextLinkCategory)->currentText();
    if (c.TrueModelMode) {
        QStringList car;
        for (const TList which : {TList::Mark, TList::Model, TList::Body, TList::ReleasePeriod,
                                  TList::Engine, TList::Transmission}) {
            const TIdComboBox *list = panels.list(which);
            // Index 0 is the entry without a choice and -1 means nothing is selected, so neither
            // adds to the name. With only Mark and Engine chosen, the car is those two texts
            // joined by a space.
            if (list->currentIndex() > 0)
                car.append(list->currentText());
        }
        names.car = car.join(u' ');
    } else if (c.TextLink) {
        names.car = QString::fromStdString(*c.TextLink).simplified();
    }
    for (const TPropertyKind kind : kDimensionKinds) {
        if (DimensionFilterInForce(c, kind))
            names.dimensions.append(panels.PropertyFilterTexts(kind));
    }
    return names;
}

void ClearFilterInForce(TFilterKind kind, TNavigationPanels &panels, TMainState &state,
                        const std::function<void()> &requestSearch)
{
    {
        // The lists' own requests are held back: one search follows the clearing.
        TSearchHoldRaise hold(state.SearchHold, 2);
        switch (kind) {
        case TFilterKind::Category: {
            TIdComboBox *list
                = panels.list(state.TrueModelMode ? TList::Category : TList::TextLinkCategory);
            list->setCurrentIndex(0);
            // Run after the index is set, so the handler works from the cleared selection.
            list->runSelectionHandler();
            break;
        }
        case TFilterKind::Car: {
            const TFilterField fields[]
                = {TFilterField::Code, TFilterField::Name, TFilterField::Oem};
            QStringList texts;
            // The code, name and OEM texts are read before the car's handler runs and written back
            // after it, so clearing the car leaves these filters as they were.
            for (const TFilterField field : fields)
                texts.append(panels.filterText(field));
            TIdComboBox *list = panels.list(state.TrueModelMode ? TList::Mark : TList::TextLink);
            // The two lists show "no car" differently: the mark list by its first entry, the text
            // link list by having no selection.
            list->setCurrentIndex(state.TrueModelMode ? 0 : -1);
            list->runSelectionHandler();
            for (int i = 0; i < 3; ++i)
                panels.SetFilterText(fields[i], texts.at(i));
            break;
        }
        case TFilterKind::Code:
            panels.SetFilterText(TFilterField::Code, QString());
            break;
        case TFilterKind::Name:
            panels.SetFilterText(TFilterField::Name, QString());
            break;
        case TFilterKind::Oem:
            panels.SetFilterText(TFilterField::Oem, QString());
            break;
        case TFilterKind::Dimensions:
            // Clears the dimensions of all kinds together, as they share one entry among the
            // filters.
            panels.ResetForNewGroup();
            panels.ResetTypeLists();
            break;
        }
    }
    requestSearch();
}

TFiltersInForcePanel::TFiltersInForcePanel(std::function<std::vector<TFilterInForce>()> filters,
                                           std::function<void(TFilterKind)> clear, QWidget *parent)
    : QWidget(parent)
    , m_filters(std::move(filters))
    , m_clear(std::move(clear))
{
    setObjectName(QStringLiteral("FiltersInForcePanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(2);
    // Stays hidden until ShowFilters finds something to show.
    hide();
}

// Rebuilds the panel from scratch at each call. With shown false the filters are not even asked
// for, and the panel ends up empty and hidden, as it does when no filter is in force.
void TFiltersInForcePanel::ShowFilters(bool shown)
{
    QLayout *layout = this->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        // A layout item does not own its widget, so both are deleted; otherwise old buttons would
        // remain as children of the panel.
        delete item->widget();
        delete item;
    }
    const std::vector<TFilterInForce> filters = shown ? m_filters() : std::vector<TFilterInForce>();
    if (filters.empty()) {
        hide();
        return;
    }
    auto *title = new QLabel(_("Filters in force:"), this);
    title->setObjectName(QStringLiteral("FiltersInForceLabel"));
    title->setAlignment(Qt::AlignCenter);
    title->setPalette(parentWidget() ? parentWidget()->palette() : palette());
    layout->addWidget(title);
    for (const TFilterInForce &filter : filters) {
        // The button names what it clears; the cross says that a click takes the filter away.
        auto *button = new QPushButton(QStringLiteral("\u2715  ") + filter.text, this);
        button->setObjectName(QStringLiteral("ClearFilterButton"));
        button->setToolTip(_("Clear this filter and search again"));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        // Copied by value, because the filters vector is gone by the time the button is clicked.
        const TFilterKind kind = filter.kind;
        // Cleared after the click has ended: the clearing searches and rebuilds this panel.
        connect(button, &QPushButton::clicked, this, [this, kind] {
            // Called directly, m_clear could lead back to ShowFilters and delete the button while
            // its clicked signal is still being delivered. Queued on this panel, the call is
            // dropped if the panel is destroyed first.
            QMetaObject::invokeMethod(
                this, [this, kind] { m_clear(kind); }, Qt::QueuedConnection);
        });
        layout->addWidget(button);
    }
    show();
}
