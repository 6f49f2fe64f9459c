// PropertyPanelAllowed, TPropertyPanelOrder: which dimension panels a choice shows, and their
// stacking order, the panel of the group's own kind first.
#pragma once

#include "lookup/LookupCriteria.h"

#include <array>

class TDatabase;

// Whether the dimension panel of `kind` is shown for the property kinds `kinds`: the CV joint
// sizes are searched in both modes, the others in text-link mode only.
bool PropertyPanelAllowed(lookup::TPropertyKind kind, bool trueModelMode,
                          const lookup::TKindSet &kinds);

// The five dimension panels in stacking order: CV joint, arm bush, bearing, then the two of the
// shared kind, the one of the group's own kind first (the brake pads group lists the brake pad
// panel above the cylinder piston one). The group's kind is read once per vendor and group, and
// only while the shared kind's panels can be shown (`sharedKindShown`): its statement goes
// through a whole options table for a group with few such parts, which at a million parts holds
// the window for tens of milliseconds, and the order of two hidden panels shows nowhere.
class TPropertyPanelOrder
{
public:
    using TOrder = std::array<lookup::TPropertyKind, 5>;
    TOrder For(TDatabase &catalog, int vendorId, int groupId, bool sharedKindShown);

private:
    int m_vendorId = -1;
    int m_groupId = -1;
    lookup::TPropertyKind m_leading = lookup::TPropertyKind::CylinderPiston;
};
