#pragma once

#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TIdComboBox;
class TToolPanel;

// The hidden navigation form: it owns the nine navigation tool panels and their controls while
// they are shown inside the main window's navigation area. It is never shown itself.
class TNF : public QWidget
{
    Q_OBJECT
public:
    explicit TNF(QWidget *parent = nullptr);
    ~TNF() override;

    // The nine tool panels in their stacking order (both car panels included).
    QList<TToolPanel *> toolPanels() const;
    // Whether the five dimension panels carry their value fields and type drawings yet.
    bool propertyPanelsReady() const { return false; }

    // Gives every tool panel back to this form (before it is destroyed with it).
    void takeBackToolPanels();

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

private:
    TToolPanel *makePanel(const char *name, const QString &caption);
};
