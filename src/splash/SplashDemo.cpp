// dravok-splashdemo: shows the splash window (TSplashForm) over its picture with a small demo
// catalogue, to look at it as a user would; TDemoHost stands in for the main window. Not
// installed.
//   dravok-splashdemo [--panel group|login|update] [--catalogue FOLDER]
// Without a folder a demo catalogue is written to a temporary folder. LANGUAGE=ru shows the
// Russian texts. OK or Cancel prints the choice and ends.
#include "catalog/Database.h"
#include "core/AppContext.h"
#include "core/Translation.h"
#include "platform/Settings.h"
#include "splash/SplashForm.h"
#include "widgets/HomeMadeButton.h"
#include "widgets/IdComboBox.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

// The splash window keeps using its host until its destructor, which calls SetChangingGroup, so
// main declares the host before the window and it is destroyed after it.
class TDemoHost : public TSplashHost
{
public:
    TGroupChoice choice;
    TDatabase db;
    QString folder;
    bool withLogin = false;

    TGroupChoice &GroupChoice() override { return choice; }
    TDatabase &CatalogConnection() override { return db; }
    bool OpenCatalog() override
    {
        // The leading :: selects the free function; without it the name would find this member,
        // whose parameters don't match. The callback asks the application to end with exit code 1.
        return ::OpenCatalog(db, folder, [] { QCoreApplication::exit(1); });
    }
    bool ChangingGroup() const override { return false; }
    void SetChangingGroup(bool) override { }
    void TerminateApplication() override { QCoreApplication::exit(0); }
    // Runs from TSplashForm::Create once the panels are built, so both lookups find their widgets
    // by the object names given in buildLoginPanel. Renaming a widget there would make findChild
    // return null here. Returning false makes the window hide the login panel and open the
    // catalogue directly.
    bool SetUpLoginPanel(TSplashForm &splash) override
    {
        if (!withLogin)
            return false;
        auto *users = splash.findChild<TIdComboBox *>(QStringLiteral("LoginComboBox"));
        users->addIdItem(_("Guest"), 0);
        users->addIdItem(QStringLiteral("mechanic"), 1);
        users->setCurrentIndex(1);
        splash.findChild<QLineEdit *>(QStringLiteral("PasswordEdit"))
            ->setText(QStringLiteral("secret"));
        return true;
    }
};

// The folder must end in a slash, because the file name is simply appended. The writer is local,
// so its connection object is gone before main sets up the one the window reads through.
void WriteDemoCatalogue(const QString &folder)
{
    TDatabase writer;
    ConfigureUserDB(writer);
    writer.database = folder + QStringLiteral("database.sqb");
    writer.open();
    // Group is an SQL keyword, so the table and the column of that name stand in brackets. The
    // vendors get five, two and one linked groups, and Filters has a NULL in Special.
    writer.execSQL(QStringLiteral(
        "CREATE TABLE Vendor (Vendor_ID INTEGER PRIMARY KEY, Name TEXT);"
        "CREATE TABLE [Group] (Group_ID INTEGER PRIMARY KEY, Name TEXT, Special INTEGER);"
        "CREATE TABLE VG (Vendor INTEGER, [Group] INTEGER, CompatType INTEGER);"
        "INSERT INTO Vendor VALUES (1, 'Dravok'), (2, 'Nordstahl'), (3, 'Ruskar');"
        "INSERT INTO [Group] VALUES (1, 'CV joints and driveshafts', 1),"
        " (2, 'Suspension arm bushes', 2), (3, 'Wheel bearings', 3),"
        " (4, 'Engine: pistons and brake pads', 4), (5, 'Filters', NULL);"
        "INSERT INTO VG VALUES (1, 1, 1), (1, 2, 1), (1, 3, 0), (1, 4, 0), (1, 5, 0),"
        " (2, 2, 1), (2, 3, 1), (3, 5, 0);"));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InitTranslation();
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("panel"), QStringLiteral("group, login or update"),
                      QStringLiteral("panel"), QStringLiteral("group")});
    parser.addOption({QStringLiteral("catalogue"), QStringLiteral("program folder to use"),
                      QStringLiteral("folder")});
    parser.process(app);

    // Declared before the host so that it is destroyed after it: the host's database object goes
    // first, then the folder with the file is removed.
    QTemporaryDir temp;
    TDemoHost host;
    if (parser.isSet(QStringLiteral("catalogue"))) {
        host.folder = parser.value(QStringLiteral("catalogue"));
        if (!host.folder.endsWith(QLatin1Char('/')))
            host.folder += QLatin1Char('/');
    } else {
        host.folder = temp.path() + QLatin1Char('/');
        WriteDemoCatalogue(host.folder);
    }
    ConfigureCatalogDB(host.db);

    const QString panel = parser.value(QStringLiteral("panel"));
    TAppContext &context = AppContext();
    // These settings must be in place before Create, which decides there whether the login panel
    // is used. With "group" the window counts as offline and fills the vendor list at once;
    // another value leads to the login panel.
    context.OfflineMode = panel == QLatin1String("group");
    host.withLogin = !context.OfflineMode;
    context.StartMode = TStartMode::Normal;

    auto splash = TSplashForm::Create(host);
    if (panel == QLatin1String("login") || panel == QLatin1String("update")) {
        // The login panel covers the vendor and group panel; fill that one too, as after a login.
        splash->ContinueToCatalogue();
    }
    splash->show();
    if (panel == QLatin1String("update")) {
        splash->SetStatusText(_("Downloading file."));
        splash->SetFileText(QStringLiteral("database.sqb (12,4 Mb / 48,9 Mb)"));
        splash->SetProgress(25);
        splash->SetButtonDefault(TUpdateButton::Action, 1);
        splash->EnableButton(TUpdateButton::Action);
        splash->EnableButton(TUpdateButton::Cancel);
        splash->ShowPanel();
        // Countdown runs its own loop of events and pauses and returns at its end, so it is queued
        // to start inside app.exec. Called directly, it would hold up main before the choice
        // signal is connected below.
        QTimer::singleShot(0, splash.get(), [&splash] {
            splash->Countdown(TUpdateButton::Action, _("Continue (%u)"), 30);
        });
    }
    QObject::connect(splash.get(), &TSplashForm::splashChoiceChanged, &app, [&](int choice) {
        // The substr call drops the first 240 characters of the set's text form, which must be at
        // least that long or substr throws.
        std::printf("choice %d: vendor %d (%s), group %d, car tables %d, kinds %s\n", choice,
                    host.choice.SelectedVendorID, qPrintable(splash->SelectedVendorText()),
                    host.choice.SelectedGroupID, int(host.choice.TrueModelMode),
                    host.choice.GroupSpecialKinds.to_string().substr(240).c_str());
        QCoreApplication::quit();
    });
    return app.exec();
}
