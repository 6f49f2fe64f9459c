// LeadingSharedKindPanel: which of the two panels of the shared property kind (cylinder piston
// and brake pad) a group is about, read from the group's parts.
#pragma once

#include "lookup/LookupCriteria.h"

class TDatabase;

// The panel of the shared kind 4 that goes first for a group of a vendor (0: every vendor): the
// brake pad panel when more of the group's text-linked parts have brake pad sizes than
// cylinder piston sizes, else the cylinder piston panel. Group 0 ("All") has no kind of its own
// and gives the cylinder piston panel. A statement error throws EDatabaseError.
lookup::TPropertyKind LeadingSharedKindPanel(TDatabase &catalog, int vendorId, int groupId);
