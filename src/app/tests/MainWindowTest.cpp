// TMainWindow tests: the language's catalogue columns and offline mode, AddQueryField, closing.
#include "app/MainWindow.h"
#include "app/CarCascade.h"
#include "core/AppContext.h"
#include "core/Translation.h"
#include "testsupport/TempSettings.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {
// Sets the language for the whole process and, on leaving the scope, goes back to English rather
// than to the language active before, so nested scopes would not restore the outer one.
struct LanguageScope
{
    explicit LanguageScope(const char *code) { UseLanguage(QString::fromLatin1(code)); }
    ~LanguageScope() { UseLanguage(QStringLiteral("en")); }
};
} // namespace

TEST(MainForm, LanguageChoosesCatalogueColumnsAndOfflineMode)
{
    struct Case
    {
        const char *code;
        const char *expectedCode;
        bool englishColumns;
        const char *title;
    };
    // The region is dropped, so ru_RU gives "ru", and a language without its own row of results
    // falls back: "de" must end as "en" with the EngName column and the English title.
    const Case cases[] = {
        {"ru_RU", "ru", false, "Каталог запчастей Dravok"},
        {"en_GB", "en", true, "Dravok Catalog"},
        {"de", "en", true, "Dravok Catalog"},
    };
    for (const Case &c : cases) {
        // Declared first so that it is destroyed last: each pass tears down the window, then the
        // language, then the settings.
        TTempSettings temp;
        // A machine key with a server address: only the language decides about offline mode
        // (and the program folder rule, as this test's executable is elsewhere).
        temp.writeMachineValue(QStringLiteral("Application.URL"),
                               QStringLiteral("http://127.0.0.1:9/"));
        LanguageScope language(c.code);
        // The context is shared by the whole process; without this reset a row could see the
        // language code or offline mode of the row before.
        AppContext().Reset();
        TMainWindow form;
        form.FormCreate();
        EXPECT_EQ(AppContext().LanguageCode, QString::fromLatin1(c.expectedCode));
        EXPECT_EQ(form.carCascade().categoryQuery().sql().contains(
                      QStringLiteral("SELECT SubGroup_ID, EngName AS Name")),
                  c.englishColumns)
            << c.code;
        EXPECT_EQ(form.windowTitle(), QString::fromUtf8(c.title));
        if (c.englishColumns) {
            EXPECT_TRUE(AppContext().OfflineMode) << "only the Russian interface goes online";
        }
        EXPECT_EQ(form.findChild<QAction *>(QStringLiteral("ChangeUserAction"))->isEnabled(),
                  !AppContext().OfflineMode);
        EXPECT_EQ(form.state().SearchHold.load(), 2);
    }
    AppContext().Reset();
}

TEST(MainForm, AddQueryFieldRefusesAnUnknownKind)
{
    TQuery query;
    try {
        AddQueryField(QStringLiteral("MarkName"), query, true, 50, TFieldKind::Unknown);
        // FAIL returns from the test, so the checks after the catch run only once the refusal has
        // been seen.
        FAIL() << "expected an error";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Field 'MarkName' is of an unknown type"));
    }
    EXPECT_EQ(AddQueryField(QStringLiteral("MarkName"), query, true, 50, TFieldKind::String), 0);
    EXPECT_EQ(AddQueryField(QStringLiteral("MarkName"), query, true, 50, TFieldKind::String), 0)
        << "a field of that name is returned, not added again";
}

TEST(MainForm, ClosingRunsBothStepsOnceInOrder)
{
    TTempSettings temp;
    AppContext().Reset();
    TMainWindow form;
    form.FormCreate();
    // Without this check the null test after closing could pass on a key that was never opened.
    ASSERT_NE(AppContext().UserSettingsKey, nullptr);
    QCloseEvent event;
    // sendEvent delivers the event before it returns, so the results can be checked at once, with
    // no event loop.
    QCoreApplication::sendEvent(&form, &event);
    EXPECT_EQ(form.closingTrace(),
              QStringList({QStringLiteral("FormPreClose"), QStringLiteral("ReleaseResources")}));
    EXPECT_TRUE(form.state().Closing);
    EXPECT_EQ(form.state().SearchHold.load(), 2);
    EXPECT_EQ(AppContext().UserSettingsKey, nullptr) << "the settings key is closed last";
    // A repeated call must add no third entry to the trace.
    form.ReleaseResources();
    EXPECT_EQ(form.closingTrace().size(), 2);
    AppContext().Reset();
}
