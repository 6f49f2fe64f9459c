// SearchCriteria, ToLookupCriteria: the selections one search reads.
#pragma once

#include "core/MainState.h"
#include "lookup/LookupCriteria.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// The property kinds, the dimension filter and the release periods are the look-up layer's.
using lookup::AddPropertyKind;
using lookup::kKindArmBush;
using lookup::kKindBearing;
using lookup::kKindCvJoint;
using lookup::kKindPistonAndBrakePad;
using lookup::PropertyFilter;

// The selections one search reads (the window's form, with QString texts). A field that restricts
// nothing leaves its condition out.
struct SearchCriteria
{
    int32_t VendorID = 0;
    int32_t GroupID = 0;
    bool TrueModelMode = false; // car tables (PartCompat) or text links (TextCompat)
    int32_t SubGroupID = 0;
    int32_t MarkID = 0;
    int32_t ModelID = 0;
    int32_t BodyID = 0;
    int32_t PeriodBegin = 0;
    int32_t PeriodEnd = 0;
    int32_t EngineID = 0;
    int32_t TransmissionID = 0;
    std::optional<QString> TextLink; // as stored in TextCompat.TextLink
    TKindSet PropertyKinds;
    int32_t SortOrder = 0;
    QString CodeText;
    QString NameText;
    QString OemText;
    PropertyFilter CvJoint;
    PropertyFilter ArmBush;
    PropertyFilter Bearing;
    PropertyFilter CylinderPiston;
    PropertyFilter BrakePad;
};

// Release period IDs: begin year × 10000 + end year; the ID 0 ("All") decodes to 0 and 0.
using lookup::DecodeReleasePeriod;
using lookup::EncodeReleasePeriod;
using lookup::TReleasePeriod;

// The same criteria in the look-up layer's form (texts in UTF-8).
lookup::SearchCriteria ToLookupCriteria(const SearchCriteria &criteria);
