// CheckSearchLimits: the messages of a criterion beyond the search's limits.
#include "search/SearchLimits.h"

#include "core/Translation.h"
#include "search/SearchCriteria.h"

namespace {

void CheckFilter(const PropertyFilter &filter)
{
    for (const double value : filter.Value) {
        if (!DimensionWithinLimit(value))
            throw ESearchLimitError(
                _("Dimensions above %1 cannot be searched for.").arg(kMaxDimensionValue));
    }
}

void CheckText(const QString &text, const QString &field)
{
    if (text.size() > kMaxFilterTextLength)
        throw ESearchLimitError(
            _("%1 the search takes at most %2 characters.").arg(field).arg(kMaxFilterTextLength));
}

} // namespace

void CheckSearchLimits(const SearchCriteria &c)
{
    for (const PropertyFilter *filter :
         {&c.CvJoint, &c.ArmBush, &c.Bearing, &c.CylinderPiston, &c.BrakePad})
        CheckFilter(*filter);
    CheckText(c.CodeText, _("Code:"));
    CheckText(c.NameText, _("Name:"));
    CheckText(c.OemText, _("OEM:"));
}
