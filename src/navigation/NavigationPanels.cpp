// TNavigationPanels: building the sort, car, text-link and filter panels, and handing the tool
// panels around.
#include "navigation/NavigationPanels.h"

#include "core/Translation.h"
#include "search/SearchLimits.h"
#include "widgets/IdComboBox.h"
#include "widgets/ToolPanel.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// Builds one list for the panels below. It starts reset and disabled, and nothing here enables it
// again: that is left to the code that fills it through list(). The name becomes the object name
// that findControlObject looks for. Ten rows show by default, and the longer lists pass their own
// number, such as 16 for categories.
TIdComboBox *MakeList(QWidget *parent, const char *name, bool typeable, int visibleRows = 10)
{
    auto *list = new TIdComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setTypeable(typeable);
    list->setMaxVisibleItems(visibleRows);
    // Long items (text links) must not widen the navigation area: the list takes the panel's
    // width and its drop-down shows the whole text.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // With the adjust policy above, the width hint comes from these 8 characters and not from the
    // longest item; the Expanding policy then lets the list grow with the panel.
    list->setMinimumContentsLength(8);
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    list->resetToAll();
    list->setEnabled(false);
    return list;
}

// Puts a new form layout on the panel's body, which takes ownership of it. A widget holds only one
// layout, so this may run once for a panel; the dimension panels get their own column layout in
// buildPropertyPanel.
QFormLayout *FormOf(TToolPanel *panel)
{
    auto *form = new QFormLayout(panel->body());
    form->setContentsMargins(8, 6, 8, 8);
    form->setLabelAlignment(Qt::AlignLeft);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // Each label stands above its field, so the field keeps the full width of a narrow navigation
    // area.
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->setVerticalSpacing(3);
    return form;
}

} // namespace

// The five dimension panels must exist before buildPropertyPanels runs, because it collects their
// pointers and fills their bodies. It also runs the type change handlers, whose signals reach no
// outside receiver at this point, as none can be connected during construction.
TNavigationPanels::TNavigationPanels(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("NF"));
    setWindowTitle(_("Navigation Form"));

    buildSortPanel();
    buildCarPanel();
    buildTextLinkPanel();
    buildFilterPanel();
    OptJointNavToolPanel = makePanel("OptJointNavToolPanel", _("CV Joint Properties"));
    OptArmBushNavToolPanel = makePanel("OptArmBushNavToolPanel", _("Arm Bush Properties"));
    OptBearingNavToolPanel = makePanel("OptBearingNavToolPanel", _("Bearing Properties"));
    OptCylinderPistonNavToolPanel
        = makePanel("OptCylinderPistonNavToolPanel", _("Cylinder Piston Properties"));
    OptBrakePadNavToolPanel = makePanel("OptBrakePadNavToolPanel", _("Brake Pad Properties"));
    buildPropertyPanels();
}

TNavigationPanels::~TNavigationPanels() = default;

// The sort list.
void TNavigationPanels::buildSortPanel()
{
    SortToolPanel = makePanel("SortToolPanel", _("Sort"));
    QFormLayout *form = FormOf(SortToolPanel);
    SortComboBox = MakeList(SortToolPanel->body(), "SortComboBox", false);
    // MakeList leaves the list in its resetToAll state; clearing it makes the sort list start with
    // no items.
    SortComboBox->clear();
    form->addRow(_("Sort by:"), SortComboBox);
}

// The car-table lists: category, make, model, body (with its "for all models" box), release
// period, engine and transmission.
void TNavigationPanels::buildCarPanel()
{
    CarNavPaneToolPanel = makePanel("CarNavPaneToolPanel", _("Car"));
    QWidget *body = CarNavPaneToolPanel->body();
    QFormLayout *form = FormOf(CarNavPaneToolPanel);
    SubGroupComboBox = MakeList(body, "SubGroupComboBox", true, 16);
    MarkComboBox = MakeList(body, "MarkComboBox", true);
    ModelComboBox = MakeList(body, "ModelComboBox", true);
    BodyComboBox = MakeList(body, "BodyComboBox", true);
    DateComboBox = MakeList(body, "DateComboBox", false);
    EngineComboBox = MakeList(body, "EngineComboBox", true);
    TransComboBox = MakeList(body, "TransComboBox", true);
    form->addRow(_("Category:"), SubGroupComboBox);
    form->addRow(_("Mark:"), MarkComboBox);
    form->addRow(_("Model:"), ModelComboBox);
    // A form row takes one field widget, so the body list and its check box are stacked in a
    // container of their own.
    auto *bodyRow = new QWidget(body);
    auto *bodyLayout = new QVBoxLayout(bodyRow);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(1);
    bodyLayout->addWidget(BodyComboBox);
    auto *allRow = new QHBoxLayout();
    auto *open = new QLabel(QStringLiteral("("), bodyRow); // not translated
    open->setObjectName(QStringLiteral("BodyOpenLabel"));
    // The closing bracket is part of this text and the opening one is the label before the box, so
    // the row reads as "( [box] for all models)".
    BodyAllCheckBox = new QCheckBox(_("for all models)"), bodyRow);
    BodyAllCheckBox->setObjectName(QStringLiteral("BodyAllCheckBox"));
    BodyAllCheckBox->setToolTip(_("Show full list of bodies for all of models of selected mark"));
    BodyAllCheckBox->setStatusTip(BodyAllCheckBox->toolTip());
    BodyAllCheckBox->setEnabled(false);
    // clicked comes only from the user's action, not from setChecked, so SetBodyListMarkWide can
    // change the box without sending bodyListChoiceClicked.
    connect(BodyAllCheckBox, &QCheckBox::clicked, this, &TNavigationPanels::bodyListChoiceClicked);
    allRow->addWidget(open);
    allRow->addWidget(BodyAllCheckBox);
    allRow->addStretch(1);
    bodyLayout->addLayout(allRow);
    form->addRow(_("Body:"), bodyRow);
    form->addRow(_("Release period:"), DateComboBox);
    form->addRow(_("Engine:"), EngineComboBox);
    form->addRow(_("Transmission type:"), TransComboBox);
}

// The text-link mode's category and model lists.
void TNavigationPanels::buildTextLinkPanel()
{
    CarNavFakeToolPanel = makePanel("CarNavFakeToolPanel", _("Car"));
    QFormLayout *form = FormOf(CarNavFakeToolPanel);
    FakeSubGroupComboBox = MakeList(CarNavFakeToolPanel->body(), "FakeSubGroupComboBox", true, 16);
    FakeModelComboBox = MakeList(CarNavFakeToolPanel->body(), "FakeModelComboBox", true, 18);
    FakeModelComboBox->clear();
    form->addRow(_("Category:"), FakeSubGroupComboBox);
    form->addRow(_("Model:"), FakeModelComboBox);
}

// The code, name and OEM fields with their Reset.
void TNavigationPanels::buildFilterPanel()
{
    FilterNavPaneToolPanel = makePanel("FilterNavPaneToolPanel", _("Filter"));
    QWidget *body = FilterNavPaneToolPanel->body();
    QFormLayout *form = FormOf(FilterNavPaneToolPanel);
    CodeEdit = new QLineEdit(body);
    CodeEdit->setObjectName(QStringLiteral("CodeEdit"));
    NameEdit = new QLineEdit(body);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    OEMEdit = new QLineEdit(body);
    OEMEdit->setObjectName(QStringLiteral("OEMEdit"));
    for (QLineEdit *edit : {CodeEdit, NameEdit, OEMEdit}) {
        edit->setClearButtonEnabled(true);
        // What the search takes; a paste beyond it is cut and the field says why.
        edit->setMaxLength(int(lookup::kMaxFilterTextLength));
        // Qt sends inputRejected for other refused input too, so the length test shows the hint
        // only when the field is full. The field is also the connection's context object, which
        // ends the connection with the field and keeps the captured pointer valid.
        connect(edit, &QLineEdit::inputRejected, edit, [edit] {
            if (edit->text().size() >= edit->maxLength())
                QToolTip::showText(
                    edit->mapToGlobal(QPoint(0, edit->height())),
                    _("A filter takes at most %1 characters.").arg(edit->maxLength()), edit);
        });
    }
    form->addRow(_("Code:"), CodeEdit);
    form->addRow(_("Name:"), NameEdit);
    form->addRow(_("OEM:"), OEMEdit);
    FilterClearButton = new QPushButton(_("Reset"), body);
    FilterClearButton->setObjectName(QStringLiteral("FilterClearButton"));
    // The translation key starts with the bar of the "short|long" hints; mid(1) drops it after the
    // translation, so the key itself must keep it.
    FilterClearButton->setStatusTip(_("|Reset all filter fileds").mid(1));
    auto *row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(FilterClearButton);
    form->addRow(row);
    // textChanged reports changes made by code as well as typing, so SetFilterText,
    // ClearFilterTexts and the field's own clear button all lead to filterTextChanged.
    for (QLineEdit *edit : {CodeEdit, NameEdit, OEMEdit})
        connect(edit, &QLineEdit::textChanged, this, &TNavigationPanels::filterTextChanged);
    connect(FilterClearButton, &QPushButton::clicked, this, &TNavigationPanels::resetClicked);
}

// The panel starts as a hidden child of this form. Hiding it explicitly means that it stays hidden
// after a move to another parent until someone shows it.
TToolPanel *TNavigationPanels::makePanel(const char *name, const QString &caption)
{
    auto *panel = new TToolPanel(caption, this);
    panel->setObjectName(QString::fromLatin1(name));
    panel->hide();
    return panel;
}

// Both takeBackToolPanels and findControlObject walk this list, so a panel missing here would be
// neither taken back nor searched.
QList<TToolPanel *> TNavigationPanels::toolPanels() const
{
    return {SortToolPanel,          CarNavPaneToolPanel,           CarNavFakeToolPanel,
            FilterNavPaneToolPanel, OptJointNavToolPanel,          OptArmBushNavToolPanel,
            OptBearingNavToolPanel, OptCylinderPistonNavToolPanel, OptBrakePadNavToolPanel};
}

// A panel shown elsewhere is a child of that other widget and would be deleted with it, leaving
// the pointers here dangling. Call this while that widget still exists; afterwards the panels are
// deleted with this form.
void TNavigationPanels::takeBackToolPanels()
{
    for (TToolPanel *panel : toolPanels()) {
        panel->hide();
        panel->setParent(this);
    }
}

TIdComboBox *TNavigationPanels::list(TList which) const
{
    switch (which) {
    case TList::Category:
        return SubGroupComboBox;
    case TList::Mark:
        return MarkComboBox;
    case TList::Model:
        return ModelComboBox;
    case TList::Body:
        return BodyComboBox;
    case TList::ReleasePeriod:
        return DateComboBox;
    case TList::Engine:
        return EngineComboBox;
    case TList::Transmission:
        return TransComboBox;
    case TList::TextLinkCategory:
        return FakeSubGroupComboBox;
    case TList::TextLink:
        return FakeModelComboBox;
    case TList::Sort:
        return SortComboBox;
    }
    // Reached only by a value outside the enum, as each enumerator has its own case.
    return nullptr;
}

// The text-link model list and the sort list are left as they are: both are built without the
// reset entry, so resetToAll is not for them.
void TNavigationPanels::ResetCarLists()
{
    for (TIdComboBox *list :
         {MarkComboBox, ModelComboBox, BodyComboBox, DateComboBox, EngineComboBox, TransComboBox,
          SubGroupComboBox, FakeSubGroupComboBox})
        list->resetToAll();
}

bool TNavigationPanels::bodyListMarkWide() const
{
    return BodyAllCheckBox->isChecked();
}

void TNavigationPanels::SetBodyListMarkWide(bool markWide)
{
    BodyAllCheckBox->setChecked(markWide);
}

bool TNavigationPanels::bodyListChoiceEnabled() const
{
    return BodyAllCheckBox->isEnabled();
}

void TNavigationPanels::SetBodyListChoiceEnabled(bool enabled)
{
    BodyAllCheckBox->setEnabled(enabled);
}

namespace {

// A free function cannot reach the form's private members, so the callers pass in the three
// fields. A value outside the enum falls back to the code field, so the result can be used without
// a null test.
QLineEdit *FieldOf(TNavigationPanels::TFilterField field, QLineEdit *code, QLineEdit *name,
                   QLineEdit *oem)
{
    switch (field) {
    case TNavigationPanels::TFilterField::Code:
        return code;
    case TNavigationPanels::TFilterField::Name:
        return name;
    case TNavigationPanels::TFilterField::Oem:
        return oem;
    }
    return code;
}

} // namespace

QString TNavigationPanels::filterText(TFilterField field) const
{
    return FieldOf(field, CodeEdit, NameEdit, OEMEdit)->text();
}

// A text that differs from the current one sends filterTextChanged through textChanged; setting
// the same text again sends nothing. Text beyond the field's maximum length is cut.
void TNavigationPanels::SetFilterText(TFilterField field, const QString &text)
{
    FieldOf(field, CodeEdit, NameEdit, OEMEdit)->setText(text);
}

// Fields that are already empty send nothing, so a call gives between zero and three
// filterTextChanged signals.
void TNavigationPanels::ClearFilterTexts()
{
    for (QLineEdit *edit : {CodeEdit, NameEdit, OEMEdit})
        edit->clear();
}

void TNavigationPanels::FocusFilterField(TFilterField field)
{
    QLineEdit *edit = FieldOf(field, CodeEdit, NameEdit, OEMEdit);
    edit->setFocus(Qt::ShortcutFocusReason);
    edit->selectAll();
}

// Starts from the panels and not from this form, since a panel shown elsewhere is no longer among
// the form's children. Each panel is tested first, then its descendants at any depth. Returns null
// when no object has both the name and the type.
QObject *TNavigationPanels::findControlObject(const QString &name, const QMetaObject &type) const
{
    for (TToolPanel *panel : toolPanels()) {
        if (panel->objectName() == name && panel->metaObject()->inherits(&type))
            return panel;
        // An object with the right name but another type is passed over and the search goes on, so
        // findControl's cast succeeds on what is returned.
        for (QObject *child : panel->findChildren<QObject *>(name))
            if (child->metaObject()->inherits(&type))
                return child;
    }
    return nullptr;
}
