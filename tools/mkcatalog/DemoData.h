// TDemoMark, TDemoSubGroup, TDemoGroup, TDemoVendor, TDemoOffer: the rows of the demo's fixed
// tables; EPartKind and EOemStyle are the kinds of part and OEM number they speak of.
#pragma once

#include <vector>

// The fixed part of the demo catalogue: real car makes with their models, bodies, engines,
// gearboxes and years of release; the parts brands, product groups and categories; the OEM
// number styles of the makers. The generator draws the parts from these tables.

// How a maker writes its OEM numbers.
enum class EOemStyle {
    Mark, // as the make does (for a body: the make's style)
    Vaz, // "2108-2215012": body index, unit number and detail number
    Hyundai, // "49500-2D010": part group, model code and variant (Hyundai and Kia)
    Toyota, // "04465-33450"
    Vag, // "1K0 407 271 AK"
    Ford, // "3M51-2K021-AC"
    Renault, // "7701 468 089"
    Gm, // "96549787"
};

enum class EBodyStyle { Sedan, Hatchback, Wagon, Suv, Offroad, Van, Bus, Pickup };

struct TDemoBody
{
    const char *name;
    EBodyStyle style;
    int begin;
    int end; // 0: still built
    const char *engines; // names separated by ';'
    const char *transmissions; // names separated by ';'
    const char *oemCode; // model part of the maker's OEM numbers ("2108", "2D", "1K0")
    EOemStyle oemStyle = EOemStyle::Mark;
};

struct TDemoModel
{
    const char *name;
    std::vector<TDemoBody> bodies;
    const char *brand = nullptr; // in part names and text links, when not the make's own
};

struct TDemoMark
{
    const char *name; // as the Mark table holds it
    const char *ruName; // in Russian part names and text links
    const char *enName; // in English part names
    int bodyBased;
    int producer; // > 0: an engine maker, not offered in the car navigation
    int marketWeight;
    EOemStyle oemStyle;
    std::vector<TDemoModel> models;
    const char *producerEngines = nullptr; // engines of an engine maker, ';'-separated
};

// What a part is, for its pictures, options and texts.
enum class EPartKind {
    OuterCvJoint,
    InnerCvJoint,
    Driveshaft,
    DriveshaftAxle,
    OuterCvBoot,
    InnerCvBoot,
    ArmBush,
    StabiliserBush,
    BeamBush,
    WheelBearing,
    BallBearing,
    HubAssembly,
    Piston,
    PistonRings,
    FrontBrakePads,
    RearBrakePads,
    BrakeShoes,
    OilFilter,
    AirFilter,
    CabinFilter,
    FuelFilter,
    SparkPlug,
    IgnitionCoil,
    IgnitionLeads,
};

struct TDemoSubGroup
{
    const char *name; // Russian
    const char *engName; // English
    int special; // -1: NULL
    EPartKind kind;
    // Unit numbers of the part in the makers' OEM numbers, by style.
    const char *vazUnit;
    const char *hyundaiGroup;
    const char *toyotaGroup;
    const char *vagGroup;
    const char *fordBase;
};

struct TDemoGroup
{
    const char *name;
    int special; // -1: NULL
    std::vector<int> subGroups; // indexes into DemoSubGroups()
};

struct TDemoVendor
{
    const char *name;
    const char *codePrefix;
    int codeWidth;
    unsigned colour; // 0xRRGGBB, for the brand on the pictures
};

struct TDemoOffer
{
    int vendor; // index into DemoVendors()
    int group; // index into DemoGroups()
    int compatType;
    int weight; // share of the parts
};

const std::vector<TDemoMark> &DemoMarks();
const std::vector<TDemoSubGroup> &DemoSubGroups();
const std::vector<TDemoGroup> &DemoGroups();
const std::vector<TDemoVendor> &DemoVendors();
const std::vector<TDemoOffer> &DemoOffers();

// Cylinder bore of an engine in millimetres (0 when the table does not know it).
double DemoEngineBore(const char *engineName);

// Texts of a kind: name variants and description templates (Russian, English).
struct TDemoKindTexts
{
    std::vector<std::pair<const char *, const char *>> variants; // suffixes of the name
    std::vector<std::pair<const char *, const char *>> descriptions; // with %1.. placeholders
};
const TDemoKindTexts &DemoKindTexts(EPartKind kind);

// Car descriptions that stand for no single model, for universal parts.
const std::vector<const char *> &DemoGenericTextLinks();
