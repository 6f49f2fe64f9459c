// TNavigationPanels, the dimension panels of the navigation form: type lists, type drawings, value
// fields, tolerance columns and reset buttons; also FormatTolerance for the tolerance labels.
#include "navigation/NavigationPanels.h"

#include "catalog/Database.h"
#include "core/Exceptions.h"
#include "core/Prompt.h"
#include "core/Translation.h"
#include "search/SearchLimits.h"
#include "widgets/IdComboBox.h"
#include "widgets/ImageBox.h"
#include "widgets/NumberEdit.h"
#include "widgets/PictureLoader.h"
#include "widgets/ToolPanel.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QVBoxLayout>

using lookup::kMaxDimensionValue;
using lookup::PropertyFilter;
using lookup::PropertyTypeValues;
using lookup::TPropertyKind;

namespace {

// This is a type id, to be compared with currentId() and not with the position in the list.
constexpr int kWheelBearing = 222; // the only bearing type with a D dimension

// Hints are "short|long": the short part is the tool tip, the long part the status text.
void SetHint(QWidget *widget, const QString &hint)
{
    // "|Reset all arm bush fileds" has its bar at 0, so the tool tip is empty and the rest becomes
    // the status text. "Tolerable limit|An arm bush ..." fills both, and a hint without a bar is
    // used whole for both.
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    const QString shortHint = bar < 0 ? hint : hint.left(bar);
    const QString longHint = bar < 0 ? hint : hint.mid(bar + 1);
    widget->setToolTip(shortHint);
    widget->setStatusTip(longHint);
}

// The type list's "First select ... type" status tip applies only until a type is chosen; the
// status bar is told at once, so no stale tip stays there.
void FollowTypeChoice(QWidget *types, bool typed)
{
    // addTypeList stores the original hint in this property, because the status tip itself is
    // overwritten here and has to come back when the choice is undone.
    const QString tip = typed ? QString() : types->property("firstSelectTip").toString();
    types->setStatusTip(tip);
    // A changed status tip is normally seen only when the mouse next enters the widget. Sending
    // the event by hand lets Qt pass it up the parents to the status bar now; an empty tip clears
    // the old text.
    QStatusTipEvent event(tip);
    QCoreApplication::sendEvent(types, &event);
}

// One value field of a dimension panel. With 0 decimals PropertyFilterFor reads the field as a
// whole number, and notNegative is handed on inverted to setAllowNegative.
struct TFieldDef
{
    const char *name;
    int decimals;
    bool notNegative;
};

} // namespace

// The fixed description from which one dimension panel is built. It is needed only during
// building: TPropertyPanel keeps the resulting widgets. fields and accLabelNames must have the
// same length, because addValueRows walks the first and uses the same index in the second.
struct TNavigationPanels::TPanelDef
{
    TPropertyKind kind;
    const char *typeListName; // null for the kinds without types
    QString typeLabel;
    QString typeHint;
    const char *imageName;
    // buildPropertyPanel reads this only for the kinds without a type list. The type change
    // handlers spell out their own prefixes, so a renamed type drawing has to be changed there
    // too.
    const char *picturePrefix; // type drawings "<prefix><i - 1>", or the fixed picture
    std::vector<TFieldDef> fields;
    std::vector<const char *> letterLabelNames; // empty: unnamed "A:", "B:", ...
    const char *accPanelName;
    std::vector<const char *> accLabelNames;
    QString accHint;
    const char *clearName;
    QString clearHint;
};

namespace {

// Quiet section: value changes made inside it ask for no search.
class TQuiet
{
public:
    // A counter, not a flag, lets quiet sections nest. ResetForNewGroup raises it to 1, and the
    // emptying inside CVJointTypeComboBoxChange raises it to 2 and drops it back to 1, so the
    // outer section is still quiet. It reaches 0 when the outer object goes.
    explicit TQuiet(int &counter)
        : m_counter(counter)
    {
        ++m_counter;
    }
    // Running in the destructor lowers the counter on an early return or an exception as well.
    // Copying is forbidden below because a copy would lower it a second time for a single raise.
    ~TQuiet() { --m_counter; }
    TQuiet(const TQuiet &) = delete;
    TQuiet &operator=(const TQuiet &) = delete;

private:
    int &m_counter;
};

} // namespace

QString FormatTolerance(double plus, double minus)
{
    // A default QLocale follows the application's default locale, which supplies the decimal
    // separator.
    const QLocale locale;
    auto number = [&locale](double value) { return locale.toString(value, 'g', 2); };
    // This also covers two zeros, which give "±0", so the label of a loaded tolerance is not left
    // blank in that case.
    if (plus == minus)
        return QStringLiteral("±") + number(plus);
    QString text;
    // The lower side comes first: plus 0.2 and minus 0.1 give "-0.1 +0.2". With plus 0 only the
    // lower side is written.
    if (minus > 0)
        text += QLatin1Char('-') + number(minus) + QLatin1Char(' ');
    if (plus > 0)
        text += QLatin1Char('+') + number(plus);
    return text;
}

// The five dimension panels: their controls' names, hints, fields and pictures.
std::vector<TNavigationPanels::TPanelDef> TNavigationPanels::propertyPanelDefs()
{
    // The values follow the member order of TPanelDef. Building goes by the kind in each entry, so
    // the order of the entries does not matter, but the order of the fields does: it decides their
    // letters and their places in Value, Plus and Minus. The table is made anew on each call, so
    // the texts are translated when the panels are built.
    return {
        {TPropertyKind::CvJoint,
         "CVJointTypeComboBox",
         _("CV Joint type:"),
         _("|First select cv joint type"),
         "CVJTypeImage",
         "CJVTYPE_",
         {{"CvjAEdit", 0, true}, {"CvjBEdit", 2, true}, {"CvjCEdit", 0, false}},
         {"InnerToothLabel", "SealDiameterLabel", "OuterToothLabel"},
         "CVJointAccPanel",
         {"CVJALabel", "CVJBLabel", "CVJCLabel"},
         _("Tolerable limit|A CV joint will be found if specified parameters will go into "
           "displayed limit."),
         "OptJoinClearButton",
         _("|Reset all CV joint fileds")},
        {TPropertyKind::ArmBush,
         "ArmBushTypeComboBox",
         _("Arm Bush type:"),
         _("|First select arm bush type"),
         "STypeImage",
         "STYPE_",
         {{"ArmBushAEdit", 2, true},
          {"ArmBushBEdit", 2, true},
          {"ArmBushCEdit", 2, false},
          {"ArmBushDEdit", 2, false}},
         {},
         "ArmBushAccPanel",
         {"AccALabel", "AccBLabel", "AccCLabel", "AccDLabel"},
         _("Tolerable limit|An arm bush will be found if specified parameters will go into "
           "displayed limit."),
         "OptArmBushClearButton",
         _("|Reset all arm bush fileds")},
        {TPropertyKind::Bearing,
         "BearingTypeComboBox",
         _("Bearing type:"),
         _("|First select bearing type"),
         "BTypeImage",
         "BTYPE_",
         {{"BearingAEdit", 2, true},
          {"BearingBEdit", 2, true},
          {"BearingCEdit", 2, false},
          {"BearingDEdit", 2, false}},
         {},
         "BearingAccPanel",
         {"BAccALabel", "BAccBLabel", "BAccCLabel", "BAccDLabel"},
         _("Tolerable limit|A bearing will be found if specified parameters will go into "
           "displayed limit."),
         "OptBearingClearButton",
         _("|Reset all bearing fileds")},
        {TPropertyKind::CylinderPiston,
         nullptr,
         QString(),
         QString(),
         "CPImage",
         "PISTON",
         {{"CylinderPistonAEdit", 2, true},
          {"CylinderPistonBEdit", 2, true},
          {"CylinderPistonCEdit", 2, false},
          {"CylinderPistonDEdit", 2, false},
          {"CylinderPistonEEdit", 2, false}},
         {},
         "CylinderPistonAccPanel",
         {"CPAccALabel", "CPAccBLabel", "CPAccCLabel", "CPAccDLabel", "CPAccELabel"},
         _("Tolerable limit|A cylinder piston will be found if specified parameters will go "
           "into displayed limit."),
         "OptCylinderPistonClearButton",
         _("|Reset all cylinder piston fileds")},
        {TPropertyKind::BrakePad,
         nullptr,
         QString(),
         QString(),
         "BPImage",
         "BREAKPAD",
         {{"BrakePadAEdit", 2, true}, {"BrakePadBEdit", 2, true}, {"BrakePadCEdit", 2, false}},
         {},
         "BrakeAccPanel",
         {"BPAccALabel", "BPAccBLabel", "BPAccCLabel"},
         _("Tolerable limit|A brake pad will be found if specified parameters will go into "
           "displayed limit."),
         "OptBrakePadClearButton",
         _("|Reset all brake pad fileds")},
    };
}

// First builds the panels, then copies their controls into the named members, and only then runs
// the type handlers, which use those members and would meet null pointers earlier.
void TNavigationPanels::buildPropertyPanels()
{
    // Indexed by the kind's number, as m_props is, so the order here must match the values of
    // TPropertyKind.
    const std::array<TToolPanel *, 5> panels
        = {OptJointNavToolPanel, OptArmBushNavToolPanel, OptBearingNavToolPanel,
           OptCylinderPistonNavToolPanel, OptBrakePadNavToolPanel};
    for (const TPanelDef &def : propertyPanelDefs()) {
        TPropertyPanel &p = panelOf(def.kind);
        p.panel = panels[size_t(def.kind)];
        buildPropertyPanel(p, def);
    }
    nameDimensionControls();
    CVJointTypeComboBox->setCurrentIndex(-1); // no type until the user picks one
    CVJointTypeComboBoxChange();
    // Arm bush and bearing start at item 0, "Select...", while the CV joint list starts at -1.
    // Both count as no type, because the handlers test for an index above 0.
    ResetTypeLists();
}

void TNavigationPanels::buildPropertyPanel(TPropertyPanel &p, const TPanelDef &def)
{
    QWidget *body = p.panel->body();
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(8, 6, 8, 8);
    column->setSpacing(3);

    // For the kinds without types p.types stays null, and that null is how the later code tells
    // the two sorts of panel apart.
    if (def.typeListName)
        addTypeList(p, def, column);

    p.image = new TImageBox(body);
    p.image->setObjectName(QString::fromLatin1(def.imageName));
    p.image->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // For a kind with types the drawing stays hidden until a type is chosen; the change handlers
    // show it and hide it again.
    p.image->hide();
    column->addWidget(p.image);

    addValueRows(p, def, column);
    addResetButton(p, def, column);

    // Filled last, with the handler connected after the items are in, so filling cannot run a
    // handler while the named members are still null.
    if (p.types) {
        fillTypeList(p, def.kind);
    } else {
        // The piston and brake pad drawings never change.
        if (const auto size = ShowPictureInImage(
                p.image, kResourcePicturePrefix + QLatin1String(def.picturePrefix)))
            p.image->setFixedHeight(size->height());
    }
}

void TNavigationPanels::addTypeList(TPropertyPanel &p, const TPanelDef &def, QVBoxLayout *column)
{
    QWidget *body = p.panel->body();
    auto *label = new QLabel(def.typeLabel, body);
    p.types = new TIdComboBox(body);
    p.types->setObjectName(QString::fromLatin1(def.typeListName));
    p.types->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    p.types->setMinimumContentsLength(8);
    p.types->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    SetHint(p.types, def.typeHint);
    // Keeps the long part of the hint for FollowTypeChoice, which empties the status tip once a
    // type is chosen.
    p.types->setProperty("firstSelectTip", p.types->statusTip());
    label->setBuddy(p.types);
    column->addWidget(label);
    column->addWidget(p.types);
}

// Creates for each field its letter, number field and tolerance label, and appends field and label
// to p in the same order. From then on one index means the same dimension in edits, accLabels,
// Value, Plus and Minus.
void TNavigationPanels::addValueRows(TPropertyPanel &p, const TPanelDef &def, QVBoxLayout *column)
{
    QWidget *body = p.panel->body();
    // Letters and fields on the left, the tolerance column on the right, row for row.
    auto *rows = new QHBoxLayout();
    rows->setSpacing(6);
    auto *grid = new QGridLayout();
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(3);
    grid->setHorizontalSpacing(4);
    p.accPanel = new QWidget(body);
    p.accPanel->setObjectName(QString::fromLatin1(def.accPanelName));
    auto *acc = new QVBoxLayout(p.accPanel);
    acc->setContentsMargins(0, 0, 0, 0);
    acc->setSpacing(3);
    for (size_t i = 0; i < def.fields.size(); ++i) {
        const TFieldDef &field = def.fields[i];
        auto *edit = new TNumberEdit(body);
        edit->setObjectName(QString::fromLatin1(field.name));
        edit->setDecimals(field.decimals);
        edit->setAllowNegative(!field.notNegative);
        edit->setMaximum(kMaxDimensionValue);
        // Goes through filterChange and not straight to the signal, so that a quiet section can
        // hold it back.
        connect(edit, &TNumberEdit::valueChanged, this, &TNavigationPanels::filterChange);
        // The letter follows from the position: i = 0 gives "A:", i = 3 gives "D:".
        // PropertyFilterTexts derives its letters the same way.
        auto *letter = new QLabel(QString(QChar(u'A' + int(i))) + QLatin1Char(':'), body);
        if (i < def.letterLabelNames.size())
            letter->setObjectName(QString::fromLatin1(def.letterLabelNames[i]));
        letter->setBuddy(edit);
        grid->addWidget(letter, int(i), 0);
        grid->addWidget(edit, int(i), 1);

        // A placeholder that loadTolerances clears or replaces.
        auto *tolerance = new QLabel(QStringLiteral("-0,00 +0,00"), p.accPanel);
        tolerance->setObjectName(QString::fromLatin1(def.accLabelNames[i]));
        // Letters and tolerances sit in two separate layouts. The rows stay level only because
        // each label has its field's height and both layouts use a vertical spacing of 3.
        tolerance->setFixedHeight(edit->sizeHint().height());
        tolerance->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        SetHint(tolerance, def.accHint);
        acc->addWidget(tolerance);

        p.edits.append(edit);
        p.accLabels.append(tolerance);
        // typeListChange hides the letter D with its field, so this label needs a member. Other
        // letters are reachable only as buddies of their fields or by object name.
        if (def.kind == TPropertyKind::Bearing && i == 3) {
            letter->setObjectName(QStringLiteral("BearingDLabel"));
            BearingDLabel = letter;
        }
        if (def.kind == TPropertyKind::CvJoint) {
            // The three places match the three CV joint fields; a fourth field in the table would
            // need a fourth entry here.
            QLabel **letters[] = {&InnerToothLabel, &SealDiameterLabel, &OuterToothLabel};
            *letters[i] = letter;
        }
    }
    acc->addStretch(1);
    rows->addLayout(grid, 1);
    rows->addWidget(p.accPanel, 0, Qt::AlignTop);
    column->addLayout(rows);
}

void TNavigationPanels::addResetButton(TPropertyPanel &p, const TPanelDef &def, QVBoxLayout *column)
{
    p.clear = new QPushButton(_("Reset"), p.panel->body());
    p.clear->setObjectName(QString::fromLatin1(def.clearName));
    SetHint(p.clear, def.clearHint);
    // Copied because the lambda runs long after the definition is gone: the table that def points
    // into lives only as long as the loop in buildPropertyPanels.
    const TPropertyKind kind = def.kind;
    connect(p.clear, &QPushButton::clicked, this, [this, kind] { ClearPropertyPanel(kind); });
    auto *buttonRow = new QHBoxLayout();
    buttonRow->addStretch(1);
    buttonRow->addWidget(p.clear);
    column->addLayout(buttonRow);
}

void TNavigationPanels::fillTypeList(TPropertyPanel &p, TPropertyKind kind)
{
    // This item takes index 0, so values[i] stands at index i + 1. The handlers therefore use
    // index - 1 for the drawing's number. Its id of -1 is also what PropertyFilterFor gives for
    // kinds without types.
    p.types->addIdItem(_("Select..."), -1);
    const std::vector<int32_t> values = PropertyTypeValues(kind);
    for (size_t i = 0; i < values.size(); ++i) {
        QString text;
        switch (kind) {
        case TPropertyKind::CvJoint: {
            // The names pair with the ids by position, so this array must be at least as long as
            // the id list for the kind; the same holds for the bearing names below.
            const QString names[] = {_("Inner CVJ"), _("Outer CVJ"), _("Driveshaft"),
                                     _("Shaft assy, outer CVJ"), _("Driveshaft axle")};
            text = names[i];
            break;
        }
        case TPropertyKind::ArmBush:
            // The number goes in before the translation, so each finished text is looked up as a
            // key of its own.
            text = _(QStringLiteral("Type %1").arg(i)); // the keys "Type 0" to "Type 7"
            break;
        default: {
            const QString names[] = {_("Wheel bearing"), _("Ball bearing")};
            text = names[i];
            break;
        }
        }
        p.types->addIdItem(text, values[i]);
    }
    // The CV joint has its own handler because its B field depends on the type chosen.
    connect(p.types, &TIdComboBox::itemSelected, this, [this, kind] {
        if (kind == TPropertyKind::CvJoint)
            CVJointTypeComboBoxChange();
        else
            typeListChange(kind);
    });
}

// The members are second pointers to widgets already held in m_props and own nothing. The fixed
// indexes rely on the number and order of the fields in propertyPanelDefs, so change both
// together. The CV joint letters and the bearing's D letter are set earlier, in addValueRows.
void TNavigationPanels::nameDimensionControls()
{
    const TPropertyPanel &cv = panelOf(TPropertyKind::CvJoint);
    CVJointTypeComboBox = cv.types;
    CVJTypeImage = cv.image;
    CvjAEdit = cv.edits[0], CvjBEdit = cv.edits[1], CvjCEdit = cv.edits[2];
    CVJointAccPanel = cv.accPanel;
    CVJALabel = cv.accLabels[0], CVJBLabel = cv.accLabels[1], CVJCLabel = cv.accLabels[2];
    OptJoinClearButton = cv.clear;
    const TPropertyPanel &ab = panelOf(TPropertyKind::ArmBush);
    ArmBushTypeComboBox = ab.types;
    STypeImage = ab.image;
    ArmBushAEdit = ab.edits[0], ArmBushBEdit = ab.edits[1], ArmBushCEdit = ab.edits[2],
    ArmBushDEdit = ab.edits[3];
    ArmBushAccPanel = ab.accPanel;
    AccALabel = ab.accLabels[0], AccBLabel = ab.accLabels[1], AccCLabel = ab.accLabels[2],
    AccDLabel = ab.accLabels[3];
    OptArmBushClearButton = ab.clear;
    const TPropertyPanel &br = panelOf(TPropertyKind::Bearing);
    BearingTypeComboBox = br.types;
    BTypeImage = br.image;
    BearingAEdit = br.edits[0], BearingBEdit = br.edits[1], BearingCEdit = br.edits[2],
    BearingDEdit = br.edits[3];
    BearingAccPanel = br.accPanel;
    BAccALabel = br.accLabels[0], BAccBLabel = br.accLabels[1], BAccCLabel = br.accLabels[2],
    BAccDLabel = br.accLabels[3];
    OptBearingClearButton = br.clear;
    const TPropertyPanel &cp = panelOf(TPropertyKind::CylinderPiston);
    CPImage = cp.image;
    CylinderPistonAEdit = cp.edits[0], CylinderPistonBEdit = cp.edits[1],
    CylinderPistonCEdit = cp.edits[2], CylinderPistonDEdit = cp.edits[3],
    CylinderPistonEEdit = cp.edits[4];
    CylinderPistonAccPanel = cp.accPanel;
    CPAccALabel = cp.accLabels[0], CPAccBLabel = cp.accLabels[1], CPAccCLabel = cp.accLabels[2],
    CPAccDLabel = cp.accLabels[3], CPAccELabel = cp.accLabels[4];
    OptCylinderPistonClearButton = cp.clear;
    const TPropertyPanel &bp = panelOf(TPropertyKind::BrakePad);
    BPImage = bp.image;
    BrakePadAEdit = bp.edits[0], BrakePadBEdit = bp.edits[1], BrakePadCEdit = bp.edits[2];
    BrakeAccPanel = bp.accPanel;
    BPAccALabel = bp.accLabels[0], BPAccBLabel = bp.accLabels[1], BPAccCLabel = bp.accLabels[2];
    OptBrakePadClearButton = bp.clear;
}

void TNavigationPanels::PreparePropertyPanels(TDatabase &catalog)
{
    // Only the address is kept, so the catalogue must outlive its use by this form. Nothing is
    // read here.
    m_catalog = &catalog;
}

// Starts from a copy of the tolerances last loaded, then overwrites the type with the list's
// current one and fills in the entered values. The result is a snapshot that later edits do not
// change.
PropertyFilter TNavigationPanels::PropertyFilterFor(TPropertyKind kind) const
{
    const TPropertyPanel &p = panelOf(kind);
    PropertyFilter filter = p.tolerances;
    filter.Type = p.types ? p.types->currentId() : -1;
    for (qsizetype i = 0; i < p.edits.size(); ++i) {
        const TNumberEdit *edit = p.edits[i];
        filter.Value[size_t(i)] = edit->decimals() == 0 ? double(edit->intValue()) : edit->value();
    }
    return filter;
}

// The counter holds back only changes that arrive through the value fields. The type handlers and
// ClearPropertyPanel send the signal themselves, whatever the counter says.
void TNavigationPanels::filterChange()
{
    if (m_quiet == 0)
        emit propertyFilterChanged();
}

void TNavigationPanels::emptyValuesQuietly(const QList<TNumberEdit *> &edits)
{
    TQuiet quiet(m_quiet);
    for (TNumberEdit *edit : edits)
        edit->clearValue();
}

void TNavigationPanels::ClearPropertyValues()
{
    for (TPropertyKind kind : {TPropertyKind::CvJoint, TPropertyKind::ArmBush,
                               TPropertyKind::Bearing, TPropertyKind::BrakePad})
        emptyValuesQuietly(panelOf(kind).edits);
}

// Emptying up to five fields quietly and then sending one signal asks for a single search. The
// chosen type and its tolerances stay.
void TNavigationPanels::ClearPropertyPanel(TPropertyKind kind)
{
    emptyValuesQuietly(panelOf(kind).edits);
    emit propertyFilterChanged();
}

void TNavigationPanels::ResetTypeLists()
{
    for (TPropertyKind kind : {TPropertyKind::ArmBush, TPropertyKind::Bearing}) {
        panelOf(kind).types->setCurrentIndex(0);
        // Called directly, even if item 0 was already current, so that the fields, drawing and
        // tolerance column match the list in any case.
        typeListChange(kind);
    }
}

void TNavigationPanels::ResetForNewGroup()
{
    TQuiet quiet(m_quiet);
    panelOf(TPropertyKind::CvJoint).types->setCurrentIndex(-1);
    CVJointTypeComboBoxChange();
    // Goes over all five panels, the cylinder piston included, which ClearPropertyValues leaves
    // alone.
    for (TPropertyPanel &p : m_props)
        for (TNumberEdit *edit : p.edits)
            edit->clearValue();
}

void TNavigationPanels::ResetTypeListsForCategory()
{
    ResetTypeLists();
    LoadCylinderPistonTolerances();
    LoadBrakePadTolerances();
}

void TNavigationPanels::LoadCylinderPistonTolerances()
{
    // This kind has no types, so -1 stands in for one; brake pads do the same.
    loadTolerances(TPropertyKind::CylinderPiston, -1);
}

void TNavigationPanels::LoadBrakePadTolerances()
{
    loadTolerances(TPropertyKind::BrakePad, -1);
}

// Labels and old tolerances are cleared before anything can fail, so after a failure or with a
// closed catalogue the column is blank and shows no numbers of another type.
bool TNavigationPanels::loadTolerances(TPropertyKind kind, int32_t type)
{
    TPropertyPanel &p = panelOf(kind);
    for (QLabel *label : p.accLabels)
        label->clear();
    // Tolerances of an earlier type must not stay behind when this one fails to load.
    p.tolerances = PropertyFilter();
    // The type is not passed to the loader separately; it travels in this structure, so it must be
    // set before the call.
    p.tolerances.Type = type;
    // Before the catalogue is opened there is nothing to read; the next type choice or
    // category reads them.
    if (!m_catalog || !m_catalog->isOpen())
        return true;
    try {
        LoadTolerancesQt(*m_catalog, kind, p.tolerances);
    } catch (const EComCodeException &e) {
        ShowMessage(TPromptKind::Error, e.message());
        return false;
    }
    for (qsizetype i = 0; i < p.accLabels.size(); ++i)
        p.accLabels[i]->setText(
            FormatTolerance(p.tolerances.Plus[size_t(i)], p.tolerances.Minus[size_t(i)]));
    return true;
}

// Brings the whole CV joint panel in line with the list's current item: enabled fields, empty
// values, drawing and tolerances, and at the end the request for a search.
void TNavigationPanels::CVJointTypeComboBoxChange()
{
    TPropertyPanel &p = panelOf(TPropertyKind::CvJoint);
    const int index = p.types->currentIndex();
    const bool typed = index > 0;
    // Item 1, "Inner CVJ", enables A, B and C. Item 3, "Driveshaft", enables only A and C and
    // greys the B labels. With no type this is true as well, so the labels look normal while B
    // itself stays disabled through typed.
    const bool withSeal = index <= 2; // the shafts (items 3 to 5) have no seal diameter
    FollowTypeChoice(p.types, typed);
    p.clear->setEnabled(typed);
    CvjAEdit->setEnabled(typed);
    CvjCEdit->setEnabled(typed);
    CvjBEdit->setEnabled(typed && withSeal);
    SealDiameterLabel->setEnabled(withSeal);
    CVJBLabel->setEnabled(withSeal);

    // Values entered for the previous type do not carry over. This is quiet because the signal at
    // the end covers the whole change.
    emptyValuesQuietly(p.edits);

    bool loaded = true;
    if (typed) {
        try {
            // Item 1 shows CJVTYPE_0, as "Select..." takes index 0. The height changes only when a
            // size comes back.
            const auto size = ShowPictureInImage(
                p.image, kResourcePicturePrefix + QStringLiteral("CJVTYPE_%1").arg(index - 1));
            if (size)
                p.image->setFixedHeight(size->height());
            p.image->show();
            loaded = loadTolerances(TPropertyKind::CvJoint, p.types->currentId());
        } catch (const EComCodeException &e) {
            // Handles a failure of the drawing. loadTolerances reports its own and returns false,
            // so one failure gives one message.
            ShowMessage(TPromptKind::Error, e.message());
            loaded = false;
        }
    } else {
        p.tolerances.Type = -1;
        p.image->hide();
    }
    p.accPanel->setVisible(typed);
    // After a failure, which the user has already been told about, no search is requested.
    if (loaded)
        emit propertyFilterChanged();
}

void TNavigationPanels::ArmBushTypeComboBoxChange()
{
    typeListChange(TPropertyKind::ArmBush);
}

void TNavigationPanels::BearingTypeComboBoxChange()
{
    typeListChange(TPropertyKind::Bearing);
}

// The arm bush and bearing counterpart of CVJointTypeComboBoxChange. Here a chosen type enables
// every field, and only the bearing's D is treated apart, by showing or hiding it.
void TNavigationPanels::typeListChange(TPropertyKind kind)
{
    TPropertyPanel &p = panelOf(kind);
    const int index = p.types->currentIndex();
    const bool typed = index > 0;
    FollowTypeChoice(p.types, typed);
    p.clear->setEnabled(typed);
    for (TNumberEdit *edit : p.edits)
        edit->setEnabled(typed);

    if (kind == TPropertyKind::Bearing) {
        // With "Select..." the id is -1, so D is hidden then too, as it is for a ball bearing.
        const bool withD = p.types->currentId() == kWheelBearing;
        BearingDEdit->setVisible(withD);
        BearingDLabel->setVisible(withD);
        BAccDLabel->setVisible(withD);
        if (!withD)
            BearingDEdit->clearValue(); // a hidden D must not restrict the search
    }

    emptyValuesQuietly(p.edits);

    bool loaded = true;
    if (typed) {
        // Together with the number below, the arm bush item "Type 0" at index 1 leads to STYPE_0,
        // and the second bearing type at index 2 to BTYPE_1.
        const QString prefix
            = kind == TPropertyKind::ArmBush ? QStringLiteral("STYPE_") : QStringLiteral("BTYPE_");
        try {
            const auto size = ShowPictureInImage(
                p.image, kResourcePicturePrefix + prefix + QString::number(index - 1));
            if (size)
                p.image->setFixedHeight(size->height());
            p.image->show();
            loaded = loadTolerances(kind, p.types->currentId());
        } catch (const EComCodeException &e) {
            ShowMessage(TPromptKind::Error, e.message());
            loaded = false;
        }
    } else {
        p.tolerances.Type = -1;
        p.image->hide();
    }
    p.accPanel->setVisible(typed);
    if (loaded)
        emit propertyFilterChanged();
}

// A wheel bearing with only A set to 22 gives "Wheel bearing" and "A: 22". The values are taken
// from the fields' own text, so they read as they do on screen, and unset ones are left out.
QStringList TNavigationPanels::PropertyFilterTexts(TPropertyKind kind) const
{
    const TPropertyPanel &p = panelOf(kind);
    const PropertyFilter filter = PropertyFilterFor(kind);
    QStringList parts;
    // "Select..." has the id -1, so its text does not appear as if it were a type.
    if (p.types && filter.Type >= 0)
        parts.append(p.types->currentText());
    for (qsizetype i = 0; i < p.edits.size(); ++i) {
        if (filter.IsSet(int(i)))
            parts.append(QChar(char16_t(u'A' + i)) + QStringLiteral(": ")
                         + p.edits[i]->text().trimmed());
    }
    return parts;
}

// The type has to come before the values, because its handler empties every field and decides
// which are enabled. When the list already shows the wanted type the handler is not run, and the
// values simply replace those present.
void TNavigationPanels::RestorePropertyChoice(TPropertyKind kind,
                                              const lookup::PropertyFilter &choice)
{
    const TPropertyPanel &p = panelOf(kind);
    if (TIdComboBox *list = p.types; list && list->currentId() != choice.Type) {
        if (list->findId(choice.Type) >= 0)
            list->selectIdOrFirst(choice.Type);
        else if (choice.Type < 0)
            list->setCurrentIndex(-1); // a list without its "Select..." item: no choice
        // Changing the item is followed by the handler, as for a user's choice, so the tolerances
        // and enabled fields fit the restored type.
        list->runSelectionHandler();
    }
    for (qsizetype i = 0; i < p.edits.size(); ++i) {
        TNumberEdit *edit = p.edits[i];
        // Skips fields that the type does not use, such as B of a CV joint shaft. With no type
        // chosen, the fields of a panel with a type list are all disabled and stay empty.
        if (edit && edit->isEnabled())
            edit->setValue(choice.Value[size_t(i)]);
    }
}
