// PropertyPanelAllowed and TPropertyPanelOrder.
#include "app/PanelStacking.h"

#include "catalog/Database.h"
#include "search/GroupPanelKind.h"

using lookup::TPropertyKind;

// Cylinder piston and brake pad share one bit in `kinds`, so both leave the switch and meet at the
// last return: the two panels are allowed or refused together.
bool PropertyPanelAllowed(TPropertyKind kind, bool trueModelMode, const lookup::TKindSet &kinds)
{
    switch (kind) {
    case TPropertyKind::CvJoint:
        return kinds.test(lookup::kKindCvJoint);
    case TPropertyKind::ArmBush:
        return !trueModelMode && kinds.test(lookup::kKindArmBush);
    case TPropertyKind::Bearing:
        return !trueModelMode && kinds.test(lookup::kKindBearing);
    case TPropertyKind::CylinderPiston:
    case TPropertyKind::BrakePad:
        break;
    }
    return !trueModelMode && kinds.test(lookup::kKindPistonAndBrakePad);
}

TPropertyPanelOrder::TOrder TPropertyPanelOrder::For(TDatabase &catalog, int vendorId, int groupId,
                                                     bool sharedKindShown)
{
    // Returns before the remembered ids are touched, so the last answer still holds when the
    // shared panels come back for the same vendor and group.
    if (!sharedKindShown) {
        return {TPropertyKind::CvJoint, TPropertyKind::ArmBush, TPropertyKind::Bearing,
                TPropertyKind::CylinderPiston, TPropertyKind::BrakePad};
    }
    if (vendorId != m_vendorId || groupId != m_groupId) {
        // Stored before the read, so a failed read counts as done too: the usual order stays until
        // the vendor or group changes, with no retry on each call.
        m_vendorId = vendorId;
        m_groupId = groupId;
        try {
            m_leading = LeadingSharedKindPanel(catalog, vendorId, groupId);
        } catch (const EDatabaseError &) {
            // The order is a matter of convenience: a catalogue that cannot tell keeps the
            // usual one.
            m_leading = TPropertyKind::CylinderPiston;
        }
    }
    // `m_leading` must be one of the shared pair, or a panel would be listed twice. With BrakePad
    // leading, the order ends BrakePad, CylinderPiston.
    const TPropertyKind other = m_leading == TPropertyKind::BrakePad ? TPropertyKind::CylinderPiston
                                                                     : TPropertyKind::BrakePad;
    return {TPropertyKind::CvJoint, TPropertyKind::ArmBush, TPropertyKind::Bearing, m_leading,
            other};
}
