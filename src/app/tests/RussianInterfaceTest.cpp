// The Russian interface, walked window by window as a user meets them (splash with login and
// group panels, main window with menus, panels and detail panel, About, feedback, picture viewer,
// the questions and the picture errors): no English text may show.
#include "accounts/Login.h"
#include "app/DravokApplication.h"
#include "app/MainWindow.h"
#include "app/tests/MainWindowParts.h"
#include "core/AppContext.h"
#include "core/Prompt.h"
#include "core/Translation.h"
#include "details/PartDetailPanel.h"
#include "details/PictureViewer.h"
#include "dialogs/AboutWindow.h"
#include "dialogs/FeedbackDialog.h"
#include "mkcatalog/DemoCatalog.h"
#include "navigation/NavigationPanels.h"
#include "server/ServerConnector.h"
#include "splash/SplashForm.h"
#include "splash/SplashPanel.h"
#include "testsupport/PromptRecorder.h"
#include "testsupport/TempSettings.h"
#include "testsupport/Waits.h"
#include "widgets/IdComboBox.h"
#include "widgets/PictureLoader.h"
#include "widgets/ToolPanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Latin words a Russian text may hold: the maker's name, OEM, file formats and the libraries'
// names.
const QStringList kNames
    = {QStringLiteral("Dravok"),    QStringLiteral("OEM"),     QStringLiteral("Qt"),
       QStringLiteral("SQLite"),    QStringLiteral("libcurl"), QStringLiteral("OpenSSL"),
       QStringLiteral("libsodium"), QStringLiteral("sqlite"),  QStringLiteral("CSV"),
       QStringLiteral("PDF")};

// The English words of a shown text. Quoted parts are names (files, categories) and codes such
// as DR01-0115 are no words.
QStringList EnglishWords(QString text)
{
    if (Qt::mightBeRichText(text))
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    text.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"")));
    text.remove(QLatin1Char('&'));
    QStringList words;
    static const QRegularExpression word(QStringLiteral("(?<![\\w-])[A-Za-z]{2,}(?![\\w-])"));
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured();
        if (!kNames.contains(w))
            words << w;
    }
    return words;
}

// Collects every English text of the windows walked.
class TRussianWalk
{
public:
    void Text(const QString &where, const QString &text)
    {
        if (!EnglishWords(text).isEmpty())
            found << where + QStringLiteral(": ") + text;
    }

    void Actions(const QString &where, const QList<QAction *> &actions)
    {
        for (QAction *a : actions) {
            if (a->isSeparator())
                continue;
            const QString name = where + QLatin1Char('/') + a->objectName();
            Text(name, a->text());
            Text(name + QStringLiteral(" tool tip"), a->toolTip());
            Text(name + QStringLiteral(" status tip"), a->statusTip());
            if (a->menu()) {
                Text(name, a->menu()->title());
                Actions(name, a->menu()->actions());
            }
        }
    }

    // The window and every control in it, shown or not: the texts it was given are what the
    // user meets when it shows.
    void Window(QWidget *window)
    {
        QList<QWidget *> widgets = window->findChildren<QWidget *>();
        widgets.prepend(window);
        for (QWidget *w : widgets) {
            const QString name = window->objectName() + QLatin1Char('/') + w->objectName();
            if (w->isWindow())
                Text(name + QStringLiteral(" title"), w->windowTitle());
            Text(name + QStringLiteral(" tool tip"), w->toolTip());
            Text(name + QStringLiteral(" status tip"), w->statusTip());
            if (kDataWidgets.contains(w->objectName()))
                continue;
            if (auto *label = qobject_cast<QLabel *>(w))
                Text(name, label->text());
            else if (auto *button = qobject_cast<QAbstractButton *>(w))
                Text(name, button->text());
            else if (auto *box = qobject_cast<QGroupBox *>(w))
                Text(name, box->title());
            else if (auto *edit = qobject_cast<QLineEdit *>(w))
                Text(name, edit->placeholderText());
            else if (auto *panel = qobject_cast<TToolPanel *>(w))
                Text(name, panel->caption());
            else if (auto *list = qobject_cast<QComboBox *>(w)) {
                // Fixed lists are ours; lists filled from the catalogue only have "All",
                // "Select..." or "Guest" of ours, first.
                const int ours = kFixedLists.contains(w->objectName()) ? list->count()
                                                                       : std::min(1, list->count());
                for (int i = 0; i < ours; ++i)
                    Text(name, list->itemText(i));
            } else if (auto *table = qobject_cast<QTableView *>(w)) {
                if (QAbstractItemModel *model = table->model())
                    for (int c = 0; c < model->columnCount(); ++c)
                        Text(name + QStringLiteral(" title"),
                             model->headerData(c, Qt::Horizontal).toString());
            }
            Actions(name, w->actions());
        }
    }

    QStringList found;

private:
    // Controls that show catalogue data (names, codes, descriptions, text links).
    const QStringList kDataWidgets
        = {QStringLiteral("DetailLabel"), QStringLiteral("CodeText"),
           QStringLiteral("DescData"),    QStringLiteral("FakeModelComboBox"),
           QStringLiteral("CodeLabel"),   QStringLiteral("NameLabel")};
    const QStringList kFixedLists
        = {QStringLiteral("SortComboBox"), QStringLiteral("CVJointTypeComboBox"),
           QStringLiteral("ArmBushTypeComboBox"), QStringLiteral("BearingTypeComboBox")};
};

struct LanguageScope
{
    LanguageScope() { UseLanguage(QStringLiteral("ru")); }
    ~LanguageScope() { UseLanguage(QStringLiteral("en")); }
};

} // namespace

TEST(RussianInterface, EveryWindowAndQuestionSpeaksRussian)
{
    LanguageScope russian;
    ASSERT_EQ(_("Guest"), QStringLiteral("Без регистрации"));
    QTemporaryDir program, profile;
    TDemoOptions options;
    options.parts = 200;
    options.pictureParts = 0;
    options.modelPictures = false;
    generateCatalog(program.path(), options);
    TTempSettings settings;
    // Online, so that the login panel shows; the server itself is never reached.
    settings.writeMachineValue(QStringLiteral("Application.URL"),
                               QStringLiteral("http://127.0.0.1:1/index.php"));
    settings.writeMachineValue(QStringLiteral("UserDB.Path"), profile.path());
    AppContext().Reset();
    TSplashForm::ResetStartModeHandled();
    TRussianWalk walk;
    {
        TNavigationPanels nf; // outlives the main window, which gives its panels back at the end
        TMainWindow form;
        form.seams().splashTiming.sleep = [](int) {};
        form.seams().searchQuietPeriod = std::chrono::milliseconds(50);
        form.FormCreate();
        ASSERT_FALSE(AppContext().OfflineMode) << "the Russian interface with a server";
        AppContext().ProgramFolder = program.path() + QLatin1Char('/');
        AppContext().StartMode = TStartMode::NoUpdates; // no update check in this walk
        form.seams().onSplashShown = [&](TSplashForm &splash) {
            ASSERT_FALSE(
                splash.findChild<TSplashPanel *>(QStringLiteral("LoginPanel"))->isHidden());
            walk.Window(&splash); // the login panel (and the update panel it may show)
            splash.findChild<TIdComboBox *>(QStringLiteral("LoginComboBox"))
                ->setCurrentIndex(0); // "Guest"
            splash.findChild<QPushButton *>(QStringLiteral("LoginOKButton"))->click();
            walk.Window(&splash); // the group panel
            splash.ChooseVendor(1);
            splash.ChooseGroup(1);
            splash.Accept();
        };
        form.NavigationFormCreate(&nf);
        ASSERT_TRUE(form.mainWindowToBeShown());
        form.resize(1200, 900);
        form.show();
        DRAVOK_TRY_TRUE(DetailPanelOf(form)->Loaded(), 5000);
        walk.Window(&form);
        walk.Actions(QStringLiteral("menu"), form.menuBar()->actions());
        for (QWidget *panel : nf.toolPanels())
            walk.Window(panel);

        TAboutWindow about(form.windowTitle(), form.catalog().libraryVersion(), &form);
        walk.Window(&about);
        TFeedbackDialog feedback(form.FeedbackSource(), &form);
        walk.Window(&feedback);
        TPictureViewer viewer(&form);
        walk.Window(&viewer);

        // The questions, in the program's own message boxes: the local profile after a login
        // that reached no server.
        QString question;
        {
            TPromptRecorder prompts;
            CreateServerConnector(TServerConfig {500, 500, 0, qint64(1) << 20, QString()});
            AppContext().OfflineMode = false;
            LoginUser(QStringLiteral("mech"), form.userDatabase());
            ReleaseServerConnector();
            ASSERT_FALSE(prompts.shown().isEmpty());
            for (const auto &shown : prompts.shown())
                walk.Text(QStringLiteral("login message"), shown.text);
            question = prompts.shown().last().text;
        }
        InstallMessageBoxPrompt();
        QTimer::singleShot(0, [&] {
            QWidget *box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            walk.Window(box); // the question and Qt's own Yes and No
            static_cast<QMessageBox *>(box)->button(QMessageBox::No)->click();
        });
        EXPECT_EQ(ShowMessage(TPromptKind::Confirmation, question, TPromptButtons::YesNo),
                  TPromptResult::No);
        SetPromptHandler({});

        // A picture that cannot be read.
        QFile broken(program.filePath(QStringLiteral("broken.jpg")));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        broken.close();
        try {
            LoadPictureFile(broken.fileName(), TPictureKind::Jpeg);
            ADD_FAILURE() << "a broken picture loads";
        } catch (const EComCodeException &e) {
            walk.Text(QStringLiteral("picture error"), e.message());
        }
        walk.Text(QStringLiteral("error box"), _("Unknown error."));
    }
    AppContext().Reset();
    EXPECT_TRUE(walk.found.isEmpty()) << walk.found.join(QLatin1Char('\n')).toStdString();
}
