// TSplashForm vendor and group panel tests: GroupPanelQuery, saved choices, compatibility
// types, a change of group and a missing catalogue.
#include "splash/tests/SplashFixture.h"

#include "catalog/Query.h"
#include "search/SearchChoices.h"
#include "testsupport/PromptRecorder.h"
#include "widgets/IdComboBox.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

TEST(GroupQuery, StatementTexts)
{
    const QString all = QStringLiteral("SELECT g.Group_ID, g.Name, g.Special, 1 AS CompatType FROM "
                                       "[Group] g ORDER BY g.Name ASC;");
    // An ID of zero or below means no vendor filter: 0 and -3 give the same statement with a
    // constant CompatType of 1, while 7 joins VG and takes the type from there.
    EXPECT_EQ(GroupPanelQueryQt(0), all);
    EXPECT_EQ(GroupPanelQueryQt(-3), all);
    EXPECT_EQ(GroupPanelQueryQt(7),
              QStringLiteral("SELECT g.Group_ID, g.Name, g.Special, vg.CompatType FROM [Group] g "
                             "INNER JOIN VG vg ON (g.Group_ID = vg.[Group]) WHERE vg.Vendor = 7 "
                             "ORDER BY g.Name ASC;"));
}

// Returns the texts in list order, so a comparison also catches a wrong order, a duplicate or a
// lost "Select..." entry.
QStringList Items(const TIdComboBox *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

struct ChoiceCase
{
    const char *what;
    int savedVendor; // -1: no setting
    // Written only together with a saved vendor, so it has no effect where savedVendor is -1.
    int savedGroup;
    // The vendor expected after Create, which can differ from the saved one: saved 99 is not in
    // the catalogue and ends as 0.
    int vendor;
    int group;
    bool trueModel;
    // Positions of the bits expected in GroupSpecialKinds; {1, 3} means exactly bits 1 and 3 are
    // set.
    std::vector<int> kinds;
    bool okEnabled;
    QString groupText;
    // GoogleTest finds this friend by argument type and prints the case name in failure messages
    // instead of the raw bytes of the struct.
    friend void PrintTo(const ChoiceCase &c, std::ostream *os) { *os << c.what; }
};

class SavedChoice : public SplashFixture, public ::testing::WithParamInterface<ChoiceCase>
{
};

TEST_P(SavedChoice, PresetsListsAndComputesModeAndKinds)
{
    const ChoiceCase c = GetParam();
    MakeCatalogue();
    if (c.savedVendor >= 0) {
        Save(Setting::SelectedVendor, c.savedVendor);
        Save(Setting::SelectedGroup, c.savedGroup);
    }
    auto splash = TSplashForm::Create(host);
    const TGroupChoice &choice = host.choice;
    EXPECT_EQ(choice.SelectedVendorID, c.vendor);
    EXPECT_EQ(choice.SelectedGroupID, c.group);
    EXPECT_EQ(choice.TrueModelMode, c.trueModel);
    // The whole set is compared, so a kind too many fails as surely as a missing one.
    lookup::TKindSet kinds;
    for (int k : c.kinds)
        kinds.set(size_t(k));
    EXPECT_EQ(choice.GroupSpecialKinds, kinds);
    EXPECT_EQ(Child<QPushButton>(*splash, "OKButton")->isEnabled(), c.okEnabled);
    EXPECT_TRUE(Child<TIdComboBox>(*splash, "VendorComboBox")->isEnabled());
    // Follows the expected vendor, not the saved one: with 99 saved the vendor ends as 0 and the
    // group list must be disabled.
    EXPECT_EQ(Child<TIdComboBox>(*splash, "GroupComboBox")->isEnabled(), c.vendor > 0);
    EXPECT_EQ(Child<TIdComboBox>(*splash, "GroupComboBox")->currentText(), c.groupText);
    EXPECT_EQ(Items(Child<TIdComboBox>(*splash, "VendorComboBox")),
              (QStringList {"Select...", "ACME", "Bare", "Dravok"}));
    // Presetting the lists must not count as choosing, or the start-up sequence would go on before
    // the user pressed OK.
    EXPECT_EQ(splash->SplashChoice(), kSplashNoChoice);
}

// A lost vendor and a lost group fall back differently. Saved 99 with 11 drops both to 0 and
// leaves OK disabled; saved 7 with 50 keeps vendor 7, shows "All" and leaves OK enabled.
INSTANTIATE_TEST_SUITE_P(
    Table, SavedChoice,
    ::testing::Values(
        // Without a vendor the kinds of every group are gathered; OK stays disabled anyway.
        ChoiceCase {"first start", -1, 0, 0, 0, false, {1, 3}, false, "Select..."},
        ChoiceCase {"all groups of a vendor", 7, 0, 7, 0, false, {1, 3}, true, "All"},
        ChoiceCase {"single group by car tables", 7, 11, 7, 11, true, {1}, true, "CV joints"},
        ChoiceCase {"group with NULL Special", 7, 12, 7, 12, false, {}, true, "Filters"},
        ChoiceCase {"compatibility type 2", 7, 13, 7, 13, true, {3}, true, "Bearings"},
        ChoiceCase {"kind above 255 not kept", 7, 14, 7, 14, true, {}, true, "Odd kind"},
        ChoiceCase {"saved vendor gone", 99, 11, 0, 0, false, {1, 3}, false, "Select..."},
        ChoiceCase {"saved group gone", 7, 50, 7, 0, false, {1, 3}, true, "All"},
        ChoiceCase {"vendor without groups", 8, 0, 8, 0, false, {}, true, "All"}),
    [](const ::testing::TestParamInfo<ChoiceCase> &info) {
        // GoogleTest allows only letters, digits and underscores here, so "single group by car
        // tables" becomes "single_group_by_car_tables". Names must still differ after the
        // replacement.
        std::string name = info.param.what;
        for (char &ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(SplashFixture, CatalogueWithoutVendorsLeavesOnlyCancel)
{
    MakeCatalogue(false);
    auto splash = TSplashForm::Create(host);
    EXPECT_EQ(Items(Child<TIdComboBox>(*splash, "VendorComboBox")), QStringList {"Select..."});
    EXPECT_EQ(Items(Child<TIdComboBox>(*splash, "GroupComboBox")), QStringList {"Select..."});
    EXPECT_FALSE(Child<QPushButton>(*splash, "OKButton")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(*splash, "CancelButton")->isEnabled());
    // Clicking the button instead of calling Cancel also covers its connection; click() does
    // nothing on a disabled button.
    Child<QPushButton>(*splash, "CancelButton")->click();
    EXPECT_EQ(splash->SplashChoice(), kSplashCancel);
}

TEST_F(SplashFixture, PickingAVendorKeepsTheGroupAndTakesItsCompatibilityType)
{
    MakeCatalogue();
    Save(Setting::SelectedVendor, 7);
    Save(Setting::SelectedGroup, 11);
    auto splash = TSplashForm::Create(host);
    ASSERT_TRUE(host.choice.TrueModelMode);

    TIdComboBox *vendors = Child<TIdComboBox>(*splash, "VendorComboBox");
    vendors->setCurrentIndex(vendors->findId(9)); // Dravok offers group 11 by text links
    // Changing the row and then running the handler stands in for a pick by the user.
    vendors->runSelectionHandler();
    EXPECT_EQ(host.choice.SelectedVendorID, 9);
    EXPECT_EQ(host.choice.SelectedGroupID, 11);
    EXPECT_EQ(Child<TIdComboBox>(*splash, "GroupComboBox")->currentText(),
              QStringLiteral("CV joints"));
    // Group 11 had true model mode with vendor 7 and loses it with vendor 9, so the mode belongs
    // to the pair of vendor and group, not to the group alone.
    EXPECT_FALSE(host.choice.TrueModelMode);
    // The vendor query must also stand on the picked vendor's record, since its Name field is read
    // from there.
    EXPECT_EQ(splash->findChild<TQuery *>(QStringLiteral("VendorQuery"))
                  ->fieldText(QStringLiteral("Name")),
              QStringLiteral("Dravok"));
    EXPECT_EQ(splash->SelectedVendorText(), QStringLiteral("Dravok"));
    // Text typed over the box and left there names no vendor: the chosen item's name counts.
    ASSERT_TRUE(vendors->isEditable());
    vendors->lineEdit()->setText(QStringLiteral("Zzz"));
    EXPECT_EQ(vendors->currentText(), QStringLiteral("Zzz"));
    EXPECT_EQ(vendors->currentId(), 9);
    EXPECT_EQ(splash->SelectedVendorText(), QStringLiteral("Dravok"));

    // Back to "Select...": the group list holds only "Select..." and OK is disabled.
    vendors->setCurrentIndex(0);
    vendors->runSelectionHandler();
    EXPECT_EQ(host.choice.SelectedVendorID, 0);
    EXPECT_EQ(Items(Child<TIdComboBox>(*splash, "GroupComboBox")), QStringList {"Select..."});
    EXPECT_FALSE(Child<QPushButton>(*splash, "OKButton")->isEnabled());
    EXPECT_FALSE(Child<TIdComboBox>(*splash, "GroupComboBox")->isEnabled());

    // Typing a vendor and Enter picks it, groups follow.
    vendors->setEditText(QStringLiteral("acme"));
    // The match ignores case: "acme" finds ACME, whose ID is 7.
    ASSERT_TRUE(CommitTypedItem(vendors, 13));
    EXPECT_EQ(host.choice.SelectedVendorID, 7);
    EXPECT_TRUE(Child<QPushButton>(*splash, "OKButton")->isEnabled());
    Child<QPushButton>(*splash, "OKButton")->click();
    EXPECT_EQ(splash->SplashChoice(), kSplashOK);
}

TEST_F(SplashFixture, AChangeOfGroupStartsFromThePreviousGroup)
{
    MakeCatalogue();
    Save(Setting::SelectedVendor, 7);
    WriteSettingText(AppContext().UserSettingsKey.get(), Setting::Name(Setting::SelectedGroup),
                     QString()); // no saved group: the previous choice is offered
    host.choice.SelectedGroupID = 13;
    host.changingGroup = true;
    {
        // The inner block destroys the window before the last two checks, because its destructor
        // is what ends the change of group and sets the start mode.
        auto splash = TSplashForm::Create(host);
        EXPECT_EQ(host.choice.SelectedGroupID, 13);
        EXPECT_TRUE(host.calls.indexOf(QStringLiteral("SetUpLoginPanel")) < 0)
            << "a change of group asks for no login";
        EXPECT_FALSE(Child<TSplashPanel>(*splash, "LoginPanel")->isVisibleTo(splash.get()));
    }
    EXPECT_FALSE(host.changingGroup);
    EXPECT_EQ(AppContext().StartMode, TStartMode::NoUpdates);
}

TEST_F(SplashFixture, MissingCatalogueReportsThroughOpenCatalog)
{
    // Must be in place before Create, since the error is reported during the creation steps.
    TPromptRecorder prompts;
    // No catalogue was made, so OpenCatalog fails; Create still returns a window instead of
    // throwing.
    auto splash = TSplashForm::Create(host);
    EXPECT_EQ(host.calls, (QStringList {"OpenCatalog", "CatalogFailed"}));
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(prompts.shown().first().kind, TPromptKind::Error);
    // The lists were never filled, so the vendor list keeps its initial text and stays disabled.
    EXPECT_FALSE(Child<TIdComboBox>(*splash, "VendorComboBox")->isEnabled());
    EXPECT_EQ(Child<TIdComboBox>(*splash, "VendorComboBox")->currentText(),
              QStringLiteral("Initialization..."));
}

} // namespace
