// TNavigationPanels: the hidden navigation form owning the nine tool panels the main window stacks
// in its navigation area, and the operations on their lists and fields; FormatTolerance writes the
// tolerance labels.
#pragma once

#include "lookup/LookupCriteria.h"
#include "search/PropertyTolerances.h"

#include <QList>
#include <QStringList>
#include <QWidget>
#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TDatabase;
class TIdComboBox;
class TImageBox;
class TNumberEdit;
class TToolPanel;

// The hidden navigation form: it owns the nine navigation tool panels and their controls while
// they are shown inside the main window's navigation area. It is never shown itself.
class TNavigationPanels : public QWidget
{
    Q_OBJECT
public:
    explicit TNavigationPanels(QWidget *parent = nullptr);
    ~TNavigationPanels() override;

    // The nine tool panels in their stacking order (both car panels included).
    QList<TToolPanel *> toolPanels() const;
    // The panels by their job: the sort list, the car lists of the car-table or the text-link
    // mode, the filter fields and the dimension panel of a kind.
    TToolPanel *sortPanel() const { return SortToolPanel; }
    TToolPanel *carPanel(bool carTableMode) const
    {
        return carTableMode ? CarNavPaneToolPanel : CarNavFakeToolPanel;
    }
    TToolPanel *filterPanel() const { return FilterNavPaneToolPanel; }
    TToolPanel *propertyPanel(lookup::TPropertyKind kind) const { return panelOf(kind).panel; }

    // The lists the car cascade fills and the search reads.
    enum class TList {
        Category,
        Mark,
        Model,
        Body,
        ReleasePeriod,
        Engine,
        Transmission,
        TextLinkCategory,
        TextLink,
        Sort
    };
    TIdComboBox *list(TList which) const;
    // Every list of the car table and both category lists back to "All".
    void ResetCarLists();

    // The "for all models" box of the body list: the make's bodies instead of the model's.
    bool bodyListMarkWide() const;
    void SetBodyListMarkWide(bool markWide);
    bool bodyListChoiceEnabled() const;
    void SetBodyListChoiceEnabled(bool enabled);

    // The code, name and OEM filter fields.
    enum class TFilterField { Code, Name, Oem };
    QString filterText(TFilterField field) const;
    void SetFilterText(TFilterField field, const QString &text);
    // Empties the three fields (each change asks for a search, as the user's would).
    void ClearFilterTexts();
    // The field gets the keyboard focus with its text selected.
    void FocusFilterField(TFilterField field);

    // Dimension panels. The catalogue the tolerances are read from; it may still be closed
    // here: tolerances are loaded only when a type is chosen while it is open.
    void PreparePropertyPanels(TDatabase &catalog);
    // What the search reads from a dimension panel: the chosen type, the entered values and
    // the tolerances loaded for the type.
    lookup::PropertyFilter PropertyFilterFor(lookup::TPropertyKind kind) const;
    lookup::PropertyFilter CvJointFilter() const
    {
        return PropertyFilterFor(lookup::TPropertyKind::CvJoint);
    }
    lookup::PropertyFilter ArmBushFilter() const
    {
        return PropertyFilterFor(lookup::TPropertyKind::ArmBush);
    }
    lookup::PropertyFilter BearingFilter() const
    {
        return PropertyFilterFor(lookup::TPropertyKind::Bearing);
    }
    lookup::PropertyFilter CylinderPistonFilter() const
    {
        return PropertyFilterFor(lookup::TPropertyKind::CylinderPiston);
    }
    lookup::PropertyFilter BrakePadFilter() const
    {
        return PropertyFilterFor(lookup::TPropertyKind::BrakePad);
    }
    // What a dimension panel filters by, as the user reads it: the type's name when one is
    // chosen, then "A: 22" for each value set.
    QStringList PropertyFilterTexts(lookup::TPropertyKind kind) const;
    // Chooses a type (which loads its tolerances and enables the value fields) and enters the
    // values, as a remembered navigation point holds them.
    void RestorePropertyChoice(lookup::TPropertyKind kind, const lookup::PropertyFilter &choice);
    // Empties the CV joint, arm bush, bearing and brake pad values quietly (the caller asks for
    // the search); the cylinder piston values stay.
    void ClearPropertyValues();
    // Arm bush and bearing lists back to "Select..." with their change handlers.
    void ResetTypeLists();
    // A new vendor and group: what the clearing of the filters keeps (the CV joint type, the
    // piston values) must not filter the new group's search unseen, so the CV joint list shows
    // no type again and every value field is emptied, quietly.
    void ResetForNewGroup();
    // A new category in text-link mode: ResetTypeLists, then the piston and brake pad
    // tolerances are read again.
    void ResetTypeListsForCategory();
    void LoadCylinderPistonTolerances();
    void LoadBrakePadTolerances();

    // Gives every tool panel back to this form (before it is destroyed with it).
    void takeBackToolPanels();

    // A control of the panels by its object name, wherever the panels are shown (tests).
    template<class T> T *findControl(const QString &name) const
    {
        return qobject_cast<T *>(findControlObject(name, T::staticMetaObject));
    }

signals:
    // A dimension value, a type or a reset changed what the search should find.
    void propertyFilterChanged();
    // The code, name or OEM text changed (by the user or by a call).
    void filterTextChanged();
    // The user clicked the "for all models" box or the filter panel's Reset.
    void bodyListChoiceClicked();
    void resetClicked();

private:
    QObject *findControlObject(const QString &name, const QMetaObject &type) const;
    // Change handlers of the type lists and the reset buttons (the user's choices run them).
    void CVJointTypeComboBoxChange();
    void ArmBushTypeComboBoxChange();
    void BearingTypeComboBoxChange();
    void ClearPropertyPanel(lookup::TPropertyKind kind);

    TToolPanel *SortToolPanel = nullptr;
    TToolPanel *CarNavPaneToolPanel = nullptr;
    TToolPanel *CarNavFakeToolPanel = nullptr;
    TToolPanel *FilterNavPaneToolPanel = nullptr;
    TToolPanel *OptJointNavToolPanel = nullptr;
    TToolPanel *OptArmBushNavToolPanel = nullptr;
    TToolPanel *OptBearingNavToolPanel = nullptr;
    TToolPanel *OptCylinderPistonNavToolPanel = nullptr;
    TToolPanel *OptBrakePadNavToolPanel = nullptr;

    // Car-table panel.
    TIdComboBox *SubGroupComboBox = nullptr;
    TIdComboBox *MarkComboBox = nullptr;
    TIdComboBox *ModelComboBox = nullptr;
    TIdComboBox *BodyComboBox = nullptr;
    QCheckBox *BodyAllCheckBox = nullptr;
    TIdComboBox *DateComboBox = nullptr;
    TIdComboBox *EngineComboBox = nullptr;
    TIdComboBox *TransComboBox = nullptr;
    // Text-link panel.
    TIdComboBox *FakeSubGroupComboBox = nullptr;
    TIdComboBox *FakeModelComboBox = nullptr;
    // Filter panel.
    QLineEdit *CodeEdit = nullptr;
    QLineEdit *NameEdit = nullptr;
    QLineEdit *OEMEdit = nullptr;
    QPushButton *FilterClearButton = nullptr;
    // Sort panel.
    TIdComboBox *SortComboBox = nullptr;
    // Type lists of the property panels.
    TIdComboBox *CVJointTypeComboBox = nullptr;
    TIdComboBox *ArmBushTypeComboBox = nullptr;
    TIdComboBox *BearingTypeComboBox = nullptr;
    // Type drawings and fixed pictures.
    TImageBox *CVJTypeImage = nullptr;
    TImageBox *STypeImage = nullptr;
    TImageBox *BTypeImage = nullptr;
    TImageBox *CPImage = nullptr;
    TImageBox *BPImage = nullptr;
    // Value fields.
    TNumberEdit *CvjAEdit = nullptr, *CvjBEdit = nullptr, *CvjCEdit = nullptr;
    TNumberEdit *ArmBushAEdit = nullptr, *ArmBushBEdit = nullptr, *ArmBushCEdit = nullptr,
                *ArmBushDEdit = nullptr;
    TNumberEdit *BearingAEdit = nullptr, *BearingBEdit = nullptr, *BearingCEdit = nullptr,
                *BearingDEdit = nullptr;
    TNumberEdit *CylinderPistonAEdit = nullptr, *CylinderPistonBEdit = nullptr,
                *CylinderPistonCEdit = nullptr, *CylinderPistonDEdit = nullptr,
                *CylinderPistonEEdit = nullptr;
    TNumberEdit *BrakePadAEdit = nullptr, *BrakePadBEdit = nullptr, *BrakePadCEdit = nullptr;
    // Letter labels the type change enables or hides.
    QLabel *InnerToothLabel = nullptr, *SealDiameterLabel = nullptr, *OuterToothLabel = nullptr;
    QLabel *BearingDLabel = nullptr;
    // Tolerance columns and their labels.
    QWidget *CVJointAccPanel = nullptr, *ArmBushAccPanel = nullptr, *BearingAccPanel = nullptr,
            *CylinderPistonAccPanel = nullptr, *BrakeAccPanel = nullptr;
    QLabel *CVJALabel = nullptr, *CVJBLabel = nullptr, *CVJCLabel = nullptr;
    QLabel *AccALabel = nullptr, *AccBLabel = nullptr, *AccCLabel = nullptr, *AccDLabel = nullptr;
    QLabel *BAccALabel = nullptr, *BAccBLabel = nullptr, *BAccCLabel = nullptr,
           *BAccDLabel = nullptr;
    QLabel *CPAccALabel = nullptr, *CPAccBLabel = nullptr, *CPAccCLabel = nullptr,
           *CPAccDLabel = nullptr, *CPAccELabel = nullptr;
    QLabel *BPAccALabel = nullptr, *BPAccBLabel = nullptr, *BPAccCLabel = nullptr;
    // Reset buttons.
    QPushButton *OptJoinClearButton = nullptr, *OptArmBushClearButton = nullptr,
                *OptBearingClearButton = nullptr, *OptCylinderPistonClearButton = nullptr,
                *OptBrakePadClearButton = nullptr;

    struct TPropertyPanel
    {
        TToolPanel *panel = nullptr;
        TIdComboBox *types = nullptr; // none for piston and brake pad
        TImageBox *image = nullptr;
        QWidget *accPanel = nullptr;
        QList<TNumberEdit *> edits;
        QList<QLabel *> accLabels;
        QPushButton *clear = nullptr;
        lookup::PropertyFilter tolerances; // Type, Plus and Minus as last loaded
    };

    struct TPanelDef;
    static std::vector<TPanelDef> propertyPanelDefs();
    TToolPanel *makePanel(const char *name, const QString &caption);
    void buildSortPanel();
    void buildCarPanel();
    void buildTextLinkPanel();
    void buildFilterPanel();
    void buildPropertyPanels();
    void buildPropertyPanel(TPropertyPanel &p, const TPanelDef &def);
    void addTypeList(TPropertyPanel &p, const TPanelDef &def, QVBoxLayout *column);
    void addValueRows(TPropertyPanel &p, const TPanelDef &def, QVBoxLayout *column);
    void addResetButton(TPropertyPanel &p, const TPanelDef &def, QVBoxLayout *column);
    void fillTypeList(TPropertyPanel &p, lookup::TPropertyKind kind);
    // The named members of the dimension controls, from the panels' tables.
    void nameDimensionControls();
    TPropertyPanel &panelOf(lookup::TPropertyKind kind) { return m_props[size_t(kind)]; }
    const TPropertyPanel &panelOf(lookup::TPropertyKind kind) const
    {
        return m_props[size_t(kind)];
    }
    void emptyValuesQuietly(const QList<TNumberEdit *> &edits);
    // Reads the kind's tolerances for `type` into its labels; false when it failed (the
    // failure was shown to the user).
    bool loadTolerances(lookup::TPropertyKind kind, int32_t type);
    void typeListChange(lookup::TPropertyKind kind);
    void filterChange();

    std::array<TPropertyPanel, 5> m_props;
    TDatabase *m_catalog = nullptr;
    int m_quiet = 0; // while above 0, value changes ask for no search
};

// The text of a tolerance label: "±0.05" when both sides are equal, else "-0.1 +0.2" (a side
// of 0 left out), numbers with at most 2 significant digits and the user's decimal separator.
QString FormatTolerance(double plus, double minus);
