// ToLookupCriteria: the window's criteria in the look-up layer's form.
#include "search/SearchCriteria.h"

// Copies the window's selections field by field into the look-up layer's struct, with the texts
// converted to UTF-8, so a field added to SearchCriteria has no effect on a search until it is
// copied here too.
lookup::SearchCriteria ToLookupCriteria(const SearchCriteria &c)
{
    lookup::SearchCriteria l;
    l.VendorID = c.VendorID;
    l.GroupID = c.GroupID;
    l.TrueModelMode = c.TrueModelMode;
    l.SubGroupID = c.SubGroupID;
    l.MarkID = c.MarkID;
    l.ModelID = c.ModelID;
    l.BodyID = c.BodyID;
    l.PeriodBegin = c.PeriodBegin;
    l.PeriodEnd = c.PeriodEnd;
    l.EngineID = c.EngineID;
    l.TransmissionID = c.TransmissionID;
    // An unset link must not be dereferenced; the target then keeps its default.
    if (c.TextLink)
        l.TextLink = c.TextLink->toStdString();
    l.PropertyKinds = c.PropertyKinds;
    l.SortOrder = c.SortOrder;
    l.CodeText = c.CodeText.toStdString();
    l.NameText = c.NameText.toStdString();
    l.OemText = c.OemText.toStdString();
    l.CvJoint = c.CvJoint;
    l.ArmBush = c.ArmBush;
    l.Bearing = c.Bearing;
    l.CylinderPiston = c.CylinderPiston;
    l.BrakePad = c.BrakePad;
    return l;
}
