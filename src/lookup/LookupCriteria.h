// lookup::SearchCriteria, PropertyFilter, TPropertyKind, TReleasePeriod: the selections one search
// reads.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>

namespace lookup {

// Property kinds (the Special values of groups and categories), 0..255.
using TKindSet = std::bitset<256>;

// Property kinds: the `Special` values of groups and categories. Kind 4 stands for both the
// cylinder piston and the brake pad.
enum : int {
    kKindCvJoint = 1,
    kKindArmBush = 2,
    kKindBearing = 3,
    kKindPistonAndBrakePad = 4,
};

// Adds `special` when it names a kind (1 to 255); anything else is not kept.
inline void AddPropertyKind(TKindSet &kinds, int64_t special)
{
    if (special > 0 && special <= 255)
        kinds.set(size_t(special));
}

// The dimension filter of one part kind. Dimensions A to E are indexes 0 to 4.
struct PropertyFilter
{
    int32_t Type = -1; // chosen type value, -1 when none is chosen
    std::array<double, 5> Value {}; // entered dimensions; 0 or less counts as not set
    std::array<double, 5> Plus {}; // tolerances of the chosen type, 0 when none were loaded
    std::array<double, 5> Minus {};

    bool IsSet(int dimension) const { return Value[size_t(dimension)] > 0; }
    bool operator==(const PropertyFilter &) const = default;
};

// The five part kinds that have dimension filters.
enum class TPropertyKind { CvJoint, ArmBush, Bearing, CylinderPiston, BrakePad };

// The selections one search reads, texts in UTF-8. A field that restricts nothing leaves its
// condition out.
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
    std::optional<std::string> TextLink; // as stored in TextCompat.TextLink
    TKindSet PropertyKinds;
    int32_t SortOrder = 0;
    std::string CodeText;
    std::string NameText;
    std::string OemText;
    PropertyFilter CvJoint;
    PropertyFilter ArmBush;
    PropertyFilter Bearing;
    PropertyFilter CylinderPiston;
    PropertyFilter BrakePad;

    // The dimension filter of `kind`.
    PropertyFilter &Filter(TPropertyKind kind);
    const PropertyFilter &Filter(TPropertyKind kind) const
    {
        return const_cast<SearchCriteria *>(this)->Filter(kind);
    }
    bool operator==(const SearchCriteria &) const = default;
};

inline PropertyFilter &SearchCriteria::Filter(TPropertyKind kind)
{
    switch (kind) {
    case TPropertyKind::CvJoint:
        return CvJoint;
    case TPropertyKind::ArmBush:
        return ArmBush;
    case TPropertyKind::Bearing:
        return Bearing;
    case TPropertyKind::CylinderPiston:
        return CylinderPiston;
    case TPropertyKind::BrakePad:
        break;
    }
    return BrakePad;
}

// Release period IDs: begin year × 10000 + end year; the ID 0 ("All") decodes to 0 and 0.
struct TReleasePeriod
{
    int32_t Begin = 0;
    int32_t End = 0;
    bool operator==(const TReleasePeriod &) const = default;
};

inline int32_t EncodeReleasePeriod(int32_t begin, int32_t end)
{
    // Wraps like the 32-bit arithmetic of the IDs; real years never come near it.
    return int32_t(int64_t(begin) * 10000 + end);
}

inline TReleasePeriod DecodeReleasePeriod(int32_t id)
{
    return {id / 10000, id % 10000};
}

} // namespace lookup
