// TNavigationPanels dimension panel tests: FormatTolerance, type choices with their tolerances and
// drawings, values in the filter, resets and a closed catalogue.
#include "catalog/Database.h"
#include "mkcatalog/CatalogBuilder.h"
#include "navigation/NavigationPanels.h"
#include "search/SearchLimits.h"
#include "testsupport/PromptRecorder.h"
#include "widgets/IdComboBox.h"
#include "widgets/ImageBox.h"
#include "widgets/NumberEdit.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using lookup::kMaxDimensionValue;
using lookup::PropertyFilter;

namespace {

// A control of the navigation panels by its object name, wherever the panels are shown.
template<class T = TIdComboBox> T *Control(const TNavigationPanels &panels, const char *name)
{
    // The tests use the returned pointer at once without a null check, so the name and T must both
    // match an existing control. T defaults to the type list, which is why a plain Control(nf,
    // ...) gives a TIdComboBox.
    return panels.findControl<T>(QString::fromLatin1(name));
}

// A catalogue with tolerances for the types of each list but "Type 7" and "Driveshaft axle",
// so that a missing row can be tried.
class PropertyPanels : public ::testing::Test
{
protected:
    // GoogleTest runs this after the members are built, so nf already exists when the locale
    // changes, but its panels are prepared under the German one. The label texts expected below,
    // such as "±0,05", depend on that.
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::German)); // a comma as the user's separator
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("database.sqb"));
        {
            // The inner block ends the builder's life before db opens the same file.
            TCatalogBuilder b(path);
            // Each pair is the plus side, then the minus side, for A, B and C. Types 0 to 2
            // therefore read "±0", "±0,05" and "+1". Type 4 gets no row at all, which the missing
            // row test relies on.
            for (int type = 0; type <= 2; ++type)
                b.addJointAccuracy(type, {0, 0}, {0.05, 0.05}, {1, 0});
            // A tolerance written with a comma is no number the catalogue may hold.
            b.execute(
                QStringLiteral("INSERT INTO JointAccuracy (Type, Aplus, Aminus, Bplus, "
                               "Bminus, Cplus, Cminus) VALUES (3, 0.5, 0.5, '0,5', 0, 0, 0)"));
            // The list goes on to type 252, which is left out here on purpose. The uneven pairs
            // show whether the sides get swapped: A {0.1, 0.2} must read "-0,2 +0,1".
            for (int type = 245; type <= 251; ++type)
                b.addArmBushAccuracy(type, {0.1, 0.2}, {0.3, 0.3}, {1.5, 0}, {0, 0.25});
            // The two bearing types differ only in D: 222 has ±0.5, while 223 has zeros because
            // its D field is hidden.
            b.addBearingAccuracy(222, {0.01, 0.01}, {0.02, 0.01}, {0.1, 0.1}, {0.5, 0.5});
            b.addBearingAccuracy(223, {0.01, 0.01}, {0.02, 0.01}, {0.1, 0.1}, {0, 0});
            // Pistons and brake pads have no type, so one row serves each of them.
            b.addPistonCylinderAccuracy({0.1, 0.1}, {0.2, 0.2}, {0.3, 0.3}, {0.4, 0.4}, {0.5, 0.5});
            b.addBrakePadAccuracy({0.5, 0.5}, {0.3, 0.2}, {0.1, 0.1});
            b.finish();
        }
        db.database = path;
        db.mustExist = true;
        db.open();
        // The panels go on using this db object after the call, so a test can close it later and
        // see how a type choice behaves then.
        nf.PreparePropertyPanels(db);
    }
    // The default locale belongs to the whole process, so it would leak into later tests.
    // GoogleTest calls TearDown even when an ASSERT in SetUp fails.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Picks an item as the user would.
    static void choose(TIdComboBox *list, int index)
    {
        // The index comes first because the handler acts on the item that is current when it runs.
        list->setCurrentIndex(index);
        list->runSelectionHandler();
    }

    // Members are destroyed in reverse order: the panels go before the prompts and the database
    // they work with, and the folder is removed last, after the database is gone. Keep this order
    // when adding members.
    QTemporaryDir dir;
    TDatabase db;
    TPromptRecorder prompts;
    TNavigationPanels nf;
};

// This test does not use the fixture, so it sets and restores the locale itself.
TEST(FormatTolerance, WritesBothSidesOrOne)
{
    QLocale::setDefault(QLocale::c());
    struct Case
    {
        double plus, minus;
        const char *text;
    };
    // Equal sides join into one "±", and otherwise the minus side comes first. A zero side is
    // dropped, and a lone minus side keeps its trailing space. Values have at most two decimals
    // without trailing zeros, so 0.123 becomes 0.12 and 1.5 stays 1.5.
    const std::vector<Case> table = {
        {0.05, 0.05, "±0.05"}, {0.2, 0.1, "-0.1 +0.2"},    {0.3, 0, "+0.3"},
        {0, 0.1, "-0.1 "},     {1.5, 0.123, "-0.12 +1.5"}, {0, 0, "±0"},
    };
    for (const Case &c : table)
        EXPECT_EQ(FormatTolerance(c.plus, c.minus), QString::fromUtf8(c.text))
            << c.plus << " " << c.minus;
    // The separator follows the default locale at the time of the call, so the same value now gets
    // a comma.
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(FormatTolerance(0.05, 0.05), QStringLiteral("±0,05"));
    QLocale::setDefault(QLocale::c());
}

TEST_F(PropertyPanels, FieldsTakeOnlyWhatTheSearchTakes)
{
    // Every dimension field stops at the search's limit; typing past it is refused.
    const QList<TNumberEdit *> edits = nf.findChildren<TNumberEdit *>();
    // Without a minimum the loop below would pass on an empty list. The 19 fields match the
    // tolerance pairs: 3 for CV joints, 4 for arm bushes, 4 for bearings, 5 for pistons and 3 for
    // brake pads.
    ASSERT_GE(edits.size(), 19);
    for (TNumberEdit *edit : edits)
        EXPECT_EQ(edit->maximum(), kMaxDimensionValue) << edit->objectName().toStdString();
    // The piston field is enabled without a type choice, so it can take keys at once. They arrive
    // one by one: 1234 is kept, then the 5 and the 6 are refused because 12345 and 12346 would
    // pass the limit.
    QTest::keyClicks(Control<TNumberEdit>(nf, "CylinderPistonAEdit"), QStringLiteral("123456"));
    EXPECT_EQ(Control<TNumberEdit>(nf, "CylinderPistonAEdit")->text(), QStringLiteral("1234"));
    // A pasted filter longer than the search takes is cut at the limit.
    for (QLineEdit *edit : {Control<QLineEdit>(nf, "CodeEdit"), Control<QLineEdit>(nf, "NameEdit"),
                            Control<QLineEdit>(nf, "OEMEdit")}) {
        // The 5000 characters must stay above kMaxFilterTextLength, or nothing would be cut and
        // the size check would fail.
        edit->setText(QString(5000, u'7'));
        EXPECT_EQ(edit->text().size(), qsizetype(lookup::kMaxFilterTextLength))
            << edit->objectName().toStdString();
        edit->clear();
    }
}

TEST_F(PropertyPanels, StartsWithoutTypesAndDisabledFields)
{
    EXPECT_EQ(Control(nf, "CVJointTypeComboBox")->currentIndex(), -1);
    // The first item stands for no type and the other five for types 0 to 4, so the type is the
    // index minus 1.
    EXPECT_EQ(Control(nf, "CVJointTypeComboBox")->count(), 6);
    // Again the first item means no type. The ids then run from 245 at index 1 to 252 at index 8,
    // so the id is 244 plus the index.
    EXPECT_EQ(Control(nf, "ArmBushTypeComboBox")->count(), 9);
    EXPECT_EQ(Control(nf, "ArmBushTypeComboBox")->itemText(8), QStringLiteral("Type 7"));
    EXPECT_EQ(Control(nf, "ArmBushTypeComboBox")->itemId(8), 252);
    EXPECT_EQ(Control(nf, "BearingTypeComboBox")->itemId(1), 222);
    EXPECT_EQ(Control(nf, "ArmBushTypeComboBox")->currentIndex(), 0);
    for (TNumberEdit *edit :
         {Control<TNumberEdit>(nf, "CvjAEdit"), Control<TNumberEdit>(nf, "CvjBEdit"),
          Control<TNumberEdit>(nf, "ArmBushAEdit"), Control<TNumberEdit>(nf, "BearingCEdit")})
        EXPECT_FALSE(edit->isEnabled()) << edit->objectName().toStdString();
    EXPECT_TRUE(Control<TNumberEdit>(nf, "CylinderPistonAEdit")->isEnabled());
    // The panels are not shown on screen here, so isVisible() would be false for every control.
    // isHidden() reports whether the control itself was hidden, which is what these tests need.
    EXPECT_TRUE(Control<TImageBox>(nf, "CVJTypeImage")->isHidden());
    EXPECT_TRUE(Control<QWidget>(nf, "CVJointAccPanel")->isHidden());
    EXPECT_FALSE(Control<TImageBox>(nf, "CPImage")->picture().isNull());
    EXPECT_FALSE(Control<TImageBox>(nf, "BPImage")->picture().isNull());
    // This is the starting text of the label, not output of FormatTolerance, which writes "±0" for
    // two zeros. The piston row is loaded only when the category resets the type lists.
    EXPECT_EQ(Control<QLabel>(nf, "CPAccALabel")->text(), QStringLiteral("-0,00 +0,00"));
    EXPECT_EQ(nf.CvJointFilter().Type, -1);
    EXPECT_EQ(nf.BrakePadFilter().Type, -1);
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(PropertyPanels, CvJointTypeLoadsToleranceAndPictureAndEmptiesValues)
{
    // A first type enables the fields so that they can hold values. The spy is made after they are
    // filled, so only the second choice is counted.
    choose(Control(nf, "CVJointTypeComboBox"), 1);
    Control<TNumberEdit>(nf, "CvjAEdit")->setText(QStringLiteral("22"));
    Control<TNumberEdit>(nf, "CvjBEdit")->setText(QStringLiteral("55,5"));
    QSignalSpy changed(&nf, &TNavigationPanels::propertyFilterChanged);

    choose(Control(nf, "CVJointTypeComboBox"),
           2); // "Outer CVJ", type 1
    // The choice empties two filled fields and changes the type as well, so the count of 1 shows
    // that the fields do not each ask for their own search.
    EXPECT_EQ(changed.count(), 1) << "one search for the whole change";
    EXPECT_TRUE(Control<TNumberEdit>(nf, "CvjAEdit")->text().isEmpty());
    EXPECT_TRUE(Control<TNumberEdit>(nf, "CvjBEdit")->text().isEmpty());
    EXPECT_FALSE(Control<TImageBox>(nf, "CVJTypeImage")->isHidden());
    EXPECT_FALSE(Control<TImageBox>(nf, "CVJTypeImage")->picture().isNull());
    EXPECT_FALSE(Control<QWidget>(nf, "CVJointAccPanel")->isHidden());
    EXPECT_EQ(Control<QLabel>(nf, "CVJALabel")->text(), QStringLiteral("±0"));
    EXPECT_EQ(Control<QLabel>(nf, "CVJBLabel")->text(), QStringLiteral("±0,05"));
    EXPECT_EQ(Control<QLabel>(nf, "CVJCLabel")->text(), QStringLiteral("+1"));
    const PropertyFilter f = nf.CvJointFilter();
    EXPECT_EQ(f.Type, 1);
    // The arrays are indexed by dimension: 0 is A, 1 is B and 2 is C. The filter holds the plain
    // numbers behind the labels, here B ±0.05 and C +1.
    EXPECT_DOUBLE_EQ(f.Plus[1], 0.05);
    EXPECT_DOUBLE_EQ(f.Plus[2], 1);
    EXPECT_DOUBLE_EQ(f.Minus[2], 0);

    // The shafts have no seal diameter.
    choose(Control(nf, "CVJointTypeComboBox"), 3);
    EXPECT_FALSE(Control<TNumberEdit>(nf, "CvjBEdit")->isEnabled());
    EXPECT_FALSE(Control<QLabel>(nf, "SealDiameterLabel")->isEnabled());
    EXPECT_FALSE(Control<QLabel>(nf, "CVJBLabel")->isEnabled());
    EXPECT_TRUE(Control<TNumberEdit>(nf, "CvjAEdit")->isEnabled());
    // Going back to a joint must undo what the shaft type disabled, not just leave the field as it
    // was.
    choose(Control(nf, "CVJointTypeComboBox"), 1);
    EXPECT_TRUE(Control<TNumberEdit>(nf, "CvjBEdit")->isEnabled());
    EXPECT_TRUE(Control<QLabel>(nf, "SealDiameterLabel")->isEnabled());
    EXPECT_TRUE(Control<QLabel>(nf, "CVJBLabel")->isEnabled());

    choose(Control(nf, "CVJointTypeComboBox"), 0);
    EXPECT_TRUE(Control<TImageBox>(nf, "CVJTypeImage")->isHidden());
    EXPECT_TRUE(Control<QWidget>(nf, "CVJointAccPanel")->isHidden());
    EXPECT_FALSE(Control<QPushButton>(nf, "OptJoinClearButton")->isEnabled());
    EXPECT_EQ(nf.CvJointFilter().Type, -1);
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(PropertyPanels, ArmBushAndBearingTypesLoadTheirTolerances)
{
    // Index 4 gives id 244 + 4 = 248.
    choose(Control(nf, "ArmBushTypeComboBox"), 4); // "Type 3"
    EXPECT_EQ(nf.ArmBushFilter().Type, 248);
    EXPECT_EQ(Control<QLabel>(nf, "AccALabel")->text(), QStringLiteral("-0,2 +0,1"));
    EXPECT_EQ(Control<QLabel>(nf, "AccCLabel")->text(), QStringLiteral("+1,5"));
    EXPECT_EQ(Control<QLabel>(nf, "AccDLabel")->text(), QStringLiteral("-0,25 "));
    EXPECT_TRUE(Control<TNumberEdit>(nf, "ArmBushDEdit")->isEnabled());
    EXPECT_FALSE(Control<TImageBox>(nf, "STypeImage")->isHidden());
    EXPECT_FALSE(Control<QWidget>(nf, "ArmBushAccPanel")->isHidden());

    choose(Control(nf, "BearingTypeComboBox"), 1); // wheel bearing
    // D gets a value while it is visible, so the switch to the ball bearing can show that hiding
    // the field also empties it.
    Control<TNumberEdit>(nf, "BearingDEdit")->setText(QStringLiteral("12"));
    EXPECT_FALSE(Control<TNumberEdit>(nf, "BearingDEdit")->isHidden());
    EXPECT_EQ(Control<QLabel>(nf, "BAccDLabel")->text(), QStringLiteral("±0,5"));
    QSignalSpy changed(&nf, &TNavigationPanels::propertyFilterChanged);
    choose(Control(nf, "BearingTypeComboBox"),
           2); // ball bearing: no D
    EXPECT_TRUE(Control<TNumberEdit>(nf, "BearingDEdit")->isHidden());
    EXPECT_TRUE(Control<QLabel>(nf, "BearingDLabel")->isHidden());
    EXPECT_TRUE(Control<QLabel>(nf, "BAccDLabel")->isHidden());
    EXPECT_TRUE(Control<TNumberEdit>(nf, "BearingDEdit")->text().isEmpty());
    EXPECT_GE(changed.count(), 1);
    const PropertyFilter f = nf.BearingFilter();
    EXPECT_EQ(f.Type, 223);
    // The 12 typed for the wheel bearing must not stay in the filter, where the user could no
    // longer see or remove it.
    EXPECT_DOUBLE_EQ(f.Value[3], 0);
    EXPECT_DOUBLE_EQ(f.Plus[1], 0.02);
    EXPECT_DOUBLE_EQ(f.Minus[1], 0.01);
    choose(Control(nf, "BearingTypeComboBox"), 1);
    EXPECT_FALSE(Control<TNumberEdit>(nf, "BearingDEdit")->isHidden());
    EXPECT_FALSE(Control<QLabel>(nf, "BAccDLabel")->isHidden());
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(PropertyPanels, MissingToleranceRowIsShownAndAsksForNoSearch)
{
    // Loading type 245 first puts 0.1 into Plus[0], so the zero expected after the failed load
    // proves that the old tolerances were dropped.
    choose(Control(nf, "ArmBushTypeComboBox"),
           1); // type 245: loaded
    QSignalSpy changed(&nf, &TNavigationPanels::propertyFilterChanged);
    choose(Control(nf, "ArmBushTypeComboBox"),
           8); // type 252 has no row
    EXPECT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown().value(0).kind, TPromptKind::Error);
    // The type in the filter does change to 252, but without its tolerances no search is asked
    // for.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(Control<QLabel>(nf, "AccALabel")->text().isEmpty());
    EXPECT_FALSE(Control<QWidget>(nf, "ArmBushAccPanel")->isHidden());
    const PropertyFilter f = nf.ArmBushFilter();
    EXPECT_EQ(f.Type, 252);
    EXPECT_DOUBLE_EQ(f.Plus[0], 0) << "the previous type's tolerances do not stay";

    prompts.clear();
    choose(Control(nf, "CVJointTypeComboBox"),
           5); // type 4 has no row either
    EXPECT_EQ(prompts.count(), 1);
    EXPECT_TRUE(Control<QLabel>(nf, "CVJALabel")->text().isEmpty());

    // A column that is no number with a point stops after the columns before it.
    prompts.clear();
    choose(Control(nf, "CVJointTypeComboBox"), 4); // type 3
    EXPECT_EQ(prompts.count(), 1);
    EXPECT_TRUE(Control<QLabel>(nf, "CVJALabel")->text().isEmpty());
    // A was read before B failed, so its 0.5 is already in the filter while B stays 0. The labels
    // are still empty, since they are not filled from a row read only in part.
    EXPECT_DOUBLE_EQ(nf.CvJointFilter().Plus[0], 0.5);
    EXPECT_DOUBLE_EQ(nf.CvJointFilter().Plus[1], 0);
}

TEST_F(PropertyPanels, ClosedCatalogueLoadsNothingAndShowsNothing)
{
    // A closed catalogue differs from a missing row: the type still reaches the filter, but no
    // error is shown. Resetting the lists, which also loads the piston and brake pad tolerances,
    // must stay just as quiet.
    db.close();
    choose(Control(nf, "ArmBushTypeComboBox"), 2);
    EXPECT_EQ(prompts.count(), 0);
    EXPECT_TRUE(Control<QLabel>(nf, "AccALabel")->text().isEmpty());
    EXPECT_EQ(nf.ArmBushFilter().Type, 246);
    nf.ResetTypeListsForCategory();
    EXPECT_EQ(prompts.count(), 0);
}

TEST_F(PropertyPanels, ValuesReachTheFilterAndEveryChangeAsksForASearch)
{
    // The types are chosen before the spy exists, so the count of 6 below comes from the six
    // setText calls alone, the negative values included.
    choose(Control(nf, "CVJointTypeComboBox"), 1);
    choose(Control(nf, "ArmBushTypeComboBox"), 1);
    QSignalSpy changed(&nf, &TNavigationPanels::propertyFilterChanged);
    Control<TNumberEdit>(nf, "CvjAEdit")->setText(QStringLiteral("22"));
    EXPECT_EQ(changed.count(), 1);
    Control<TNumberEdit>(nf, "CvjBEdit")->setText(QStringLiteral("55,25"));
    Control<TNumberEdit>(nf, "CvjCEdit")->setText(QStringLiteral("-3"));
    // A point is read as the decimal separator too, even under the German locale: "40.5" gives
    // 40.5 just as "55,25" gives 55.25.
    Control<TNumberEdit>(nf, "ArmBushBEdit")->setText(QStringLiteral("40.5"));
    Control<TNumberEdit>(nf, "CylinderPistonEEdit")->setText(QStringLiteral("7"));
    Control<TNumberEdit>(nf, "BrakePadCEdit")->setText(QStringLiteral("-1"));
    EXPECT_EQ(changed.count(), 6);

    const PropertyFilter cv = nf.CvJointFilter();
    EXPECT_DOUBLE_EQ(cv.Value[0], 22);
    EXPECT_DOUBLE_EQ(cv.Value[1], 55.25);
    EXPECT_DOUBLE_EQ(cv.Value[2], -3);
    EXPECT_FALSE(cv.IsSet(2)) << "a negative value adds no condition";
    EXPECT_DOUBLE_EQ(nf.ArmBushFilter().Value[1], 40.5);
    EXPECT_DOUBLE_EQ(nf.CylinderPistonFilter().Value[4], 7);
    EXPECT_EQ(nf.CylinderPistonFilter().Type, -1);
    EXPECT_DOUBLE_EQ(nf.BrakePadFilter().Value[2], -1);
    // A and B never go below 0; C and D may.
    EXPECT_FALSE(Control<TNumberEdit>(nf, "ArmBushAEdit")->acceptsText(QStringLiteral("-1")));
    EXPECT_FALSE(Control<TNumberEdit>(nf, "CvjBEdit")->acceptsText(QStringLiteral("-1")));
    EXPECT_TRUE(Control<TNumberEdit>(nf, "ArmBushCEdit")->acceptsText(QStringLiteral("-1")));
    EXPECT_FALSE(Control<TNumberEdit>(nf, "CvjAEdit")->acceptsText(QStringLiteral("1,5")))
        << "teeth are whole numbers";
}

TEST_F(PropertyPanels, ResetButtonsEmptyTheirPanelOnly)
{
    choose(Control(nf, "CVJointTypeComboBox"), 1);
    choose(Control(nf, "ArmBushTypeComboBox"), 1);
    choose(Control(nf, "BearingTypeComboBox"), 1);
    // Each button is paired with one field of its own panel. The three types chosen above enable
    // the first three buttons, and bearing type 222 is needed because 223 hides D.
    const std::vector<std::pair<QPushButton *, TNumberEdit *>> table = {
        {Control<QPushButton>(nf, "OptJoinClearButton"), Control<TNumberEdit>(nf, "CvjCEdit")},
        {Control<QPushButton>(nf, "OptArmBushClearButton"),
         Control<TNumberEdit>(nf, "ArmBushDEdit")},
        {Control<QPushButton>(nf, "OptBearingClearButton"),
         Control<TNumberEdit>(nf, "BearingDEdit")},
        {Control<QPushButton>(nf, "OptCylinderPistonClearButton"),
         Control<TNumberEdit>(nf, "CylinderPistonEEdit")},
        {Control<QPushButton>(nf, "OptBrakePadClearButton"),
         Control<TNumberEdit>(nf, "BrakePadCEdit")},
    };
    for (const auto &[button, edit] : table) {
        // Every field is filled again on each round, since the round before emptied one of them.
        // The spy is made afterwards so that it counts only the click.
        for (const auto &[otherButton, other] : table)
            other->setText(QStringLiteral("5"));
        QSignalSpy changed(&nf, &TNavigationPanels::propertyFilterChanged);
        // A click on a disabled button does nothing, so the test stops here rather than reporting
        // misleading failures further on.
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        button->click();
        EXPECT_EQ(changed.count(), 1) << button->objectName().toStdString();
        EXPECT_TRUE(edit->text().isEmpty()) << button->objectName().toStdString();
        for (const auto &[otherButton, other] : table) {
            if (other != edit) {
                EXPECT_EQ(other->text(), QStringLiteral("5")) << other->objectName().toStdString();
            }
        }
    }
    EXPECT_EQ(nf.BearingFilter().Type, 222) << "the type stays";
}

TEST_F(PropertyPanels, ClearPropertyValuesKeepsThePistonValues)
{
    choose(Control(nf, "CVJointTypeComboBox"), 1);
    choose(Control(nf, "ArmBushTypeComboBox"), 1);
    choose(Control(nf, "BearingTypeComboBox"), 1);
    const QList<TNumberEdit *> cleared
        = {Control<TNumberEdit>(nf, "CvjAEdit"),     Control<TNumberEdit>(nf, "CvjBEdit"),
           Control<TNumberEdit>(nf, "CvjCEdit"),     Control<TNumberEdit>(nf, "ArmBushAEdit"),
           Control<TNumberEdit>(nf, "ArmBushDEdit"), Control<TNumberEdit>(nf, "BearingAEdit"),
           Control<TNumberEdit>(nf, "BearingDEdit"), Control<TNumberEdit>(nf, "BrakePadAEdit"),
           Control<TNumberEdit>(nf, "BrakePadCEdit")};
    for (TNumberEdit *edit : cleared)
        edit->setText(QStringLiteral("3"));
    // The piston fields are filled as well, to show that they are left out of the clearing.
    Control<TNumberEdit>(nf, "CylinderPistonAEdit")->setText(QStringLiteral("81"));
    Control<TNumberEdit>(nf, "CylinderPistonEEdit")->setText(QStringLiteral("60"));
    QSignalSpy changed(&nf, &TNavigationPanels::propertyFilterChanged);
    nf.ClearPropertyValues();
    EXPECT_EQ(changed.count(), 0) << "the caller asks for the search";
    for (TNumberEdit *edit : cleared)
        EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString();
    EXPECT_DOUBLE_EQ(nf.CylinderPistonFilter().Value[0], 81);
    EXPECT_DOUBLE_EQ(nf.CylinderPistonFilter().Value[4], 60);
    EXPECT_EQ(nf.ArmBushFilter().Type, 245) << "the types stay";
}

TEST_F(PropertyPanels, CategoryResetsTypeListsAndLoadsFixedTolerances)
{
    choose(Control(nf, "ArmBushTypeComboBox"), 3);
    choose(Control(nf, "BearingTypeComboBox"), 1);
    choose(Control(nf, "CVJointTypeComboBox"), 1);
    // This one call puts the arm bush and bearing lists back to their first item and loads the
    // piston and brake pad rows. The types chosen above make the reset visible.
    nf.ResetTypeListsForCategory();
    EXPECT_EQ(Control(nf, "ArmBushTypeComboBox")->currentIndex(), 0);
    EXPECT_EQ(Control(nf, "BearingTypeComboBox")->currentIndex(), 0);
    EXPECT_EQ(nf.ArmBushFilter().Type, -1);
    EXPECT_TRUE(Control<TImageBox>(nf, "STypeImage")->isHidden());
    EXPECT_FALSE(Control<TNumberEdit>(nf, "ArmBushAEdit")->isEnabled());
    EXPECT_EQ(Control(nf, "CVJointTypeComboBox")->currentIndex(), 1)
        << "the CV joint type is never reset";
    EXPECT_EQ(Control<QLabel>(nf, "CPAccELabel")->text(), QStringLiteral("±0,5"));
    // The row stores B as plus 0.3 and minus 0.2, and the label puts the minus side first.
    EXPECT_EQ(Control<QLabel>(nf, "BPAccBLabel")->text(), QStringLiteral("-0,2 +0,3"));
    const PropertyFilter piston = nf.CylinderPistonFilter();
    EXPECT_DOUBLE_EQ(piston.Plus[3], 0.4);
    EXPECT_DOUBLE_EQ(nf.BrakePadFilter().Minus[1], 0.2);
    EXPECT_EQ(prompts.count(), 0);
}

} // namespace
