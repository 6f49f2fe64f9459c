// TMoTranslator and the translation layer: environment order, the Russian catalogue, bad data.
#include "core/Translation.h"
#include "lookup/LookupVersion.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives a test a known language environment: clears the four variables, sets the ones listed, and
// puts the old state back at the end of the scope. Environment and language belong to the whole
// process, so without this one test would change the outcome of the next.
struct EnvGuard
{
    explicit EnvGuard(std::initializer_list<std::pair<const char *, const char *>> values)
    {
        for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            // Whether the variable was set is stored apart from its value, because qgetenv returns
            // an empty array both for an unset variable and for an empty one.
            saved.emplace_back(name, qEnvironmentVariableIsSet(name), qgetenv(name));
            qunsetenv(name);
        }
        for (const auto &[name, value] : values)
            qputenv(name, value);
    }
    ~EnvGuard()
    {
        for (const auto &[name, had, value] : saved) {
            if (had)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
        // Restoring the variables does not undo a language already loaded, so the translation is
        // switched back as well.
        UseLanguage(QStringLiteral("en"));
    }
    std::vector<std::tuple<const char *, bool, QByteArray>> saved;
};

} // namespace

TEST(Translation, EnvironmentOrderFollowsGettext)
{
    {
        // LC_MESSAGES wins over LANG, and the encoding after the dot is cut off.
        EnvGuard env({{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "ru_RU.UTF-8"}});
        EXPECT_EQ(lookup::LanguageFromEnvironment(), "ru_RU");
    }
    {
        // LANGUAGE wins over LC_ALL and may hold a list separated by colons; its first entry is
        // taken.
        EnvGuard env({{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "en_GB"}, {"LANGUAGE", "ru:en"}});
        EXPECT_EQ(lookup::LanguageFromEnvironment(), "ru");
    }
    {
        // A modifier after "@" is dropped like an encoding.
        EnvGuard env({{"LANG", "sr_RS@latin"}});
        EXPECT_EQ(lookup::LanguageFromEnvironment(), "sr_RS");
    }
    {
        EnvGuard env({});
        EXPECT_EQ(lookup::LanguageFromEnvironment(), "C");
    }
}

TEST(Translation, RussianCatalogueTranslatesAndFallsBack)
{
    // Must stand before InitTranslation, which picks the language from the environment.
    EnvGuard env({{"LANG", "ru_RU.UTF-8"}});
    InitTranslation();
    EXPECT_EQ(GetCurrentLanguage(), QStringLiteral("ru_RU"));
    EXPECT_EQ(_("Dravok Catalog"), QStringLiteral("Каталог запчастей Dravok"));
    EXPECT_EQ(_("Guest"), QStringLiteral("Без регистрации"));
    EXPECT_EQ(_("Code"), QStringLiteral("Артикул"));
    // A text without an entry comes back unchanged, so a gap in the catalogue shows the English
    // source text and not an empty label.
    EXPECT_EQ(_("No such text here"), QStringLiteral("No such text here"));
    // Qt's own texts reach the same catalogue through the installed translator.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "All"), QStringLiteral("Все"));
    // Texts only Qt's translations hold (a line edit's menu) come from there, after ours.
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "Select All"),
              QStringLiteral("Выделить всё"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"),
              QStringLiteral("&Имя файла:"));

    UseLanguage(QStringLiteral("en"));
    EXPECT_EQ(_("Guest"), QStringLiteral("Guest"));
    // Leaving Russian must also take Qt's own translations out, not just those of this catalogue.
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "Select All"), QStringLiteral("Select All"));
}

TEST(Translation, RejectsDataThatIsNoCatalogue)
{
    TMoTranslator translator;
    EXPECT_FALSE(translator.loadData(QByteArray("not a catalogue at all, just text")));
    EXPECT_TRUE(translator.isEmpty());
    // 28 bytes are exactly the header of a .mo file, seven 32-bit words. It starts with the magic
    // number 0x950412de in little-endian order, so the data passes as a catalogue until its tables
    // are looked at.
    QByteArray truncated(28, '\0');
    truncated[0] = char(0xde), truncated[1] = char(0x12), truncated[2] = char(0x04),
    truncated[3] = char(0x95);
    truncated[8] = 5; // five entries announced, none present
    // The table of originals would start right after the header at 28, and the table of
    // translations at 28 + 5 * 8 = 68. Both lie past the end of the data, so the loader has to
    // check offsets against the size before it reads.
    truncated[12] = 28;
    truncated[16] = 68;
    EXPECT_FALSE(translator.loadData(truncated));
}

TEST(Translation, BuiltCatalogueReadsBackWithMsgunfmt)
{
    QTemporaryDir dir;
    QProcess msgunfmt;
    msgunfmt.start(QStringLiteral("msgunfmt"), {QStringLiteral(DRAVOK_MO_FILE)});
    // Also fails when msgunfmt is not installed, since a process that did not start cannot finish.
    ASSERT_TRUE(msgunfmt.waitForFinished(10000));
    ASSERT_EQ(msgunfmt.exitCode(), 0);
    const QString po = QString::fromUtf8(msgunfmt.readAllStandardOutput());
    EXPECT_TRUE(po.contains(QStringLiteral("msgstr \"Без регистрации\"")));
    EXPECT_TRUE(po.contains(QStringLiteral("Project-Id-Version: Dravok Catalog")));

    // Our reader sees the same entries msgunfmt does.
    TMoTranslator translator;
    ASSERT_TRUE(translator.loadFile(QStringLiteral(DRAVOK_MO_FILE)));
    // The header is the entry with the empty msgid at the very start of the output, where no line
    // break precedes it, hence the + 1. The space after "msgid" keeps msgid_plural lines out of
    // the count.
    EXPECT_EQ(translator.count(), po.count(QStringLiteral("\nmsgid ")) + 1);
    EXPECT_TRUE(QString::fromUtf8(translator.header()).contains(QStringLiteral("charset=UTF-8")));
    // The header, the 205 messages of the interface, and the messages added since.
    EXPECT_GE(translator.count(), 206) << "the header and the 205 messages of the interface";
    // Both literals hold one backslash, so this shows that the key is matched by its real
    // characters and not by the escaped form of the po text.
    EXPECT_EQ(translator.lookup("Mark\\Model"), QStringLiteral("Марка\\Модель"));

    // The header entry as the catalogue gives it, in its order (msgfmt alone drops the
    // POT-Creation-Date line), and the plural rule after it.
    const QStringList header
        = QString::fromUtf8(translator.header()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList expected = {
        QStringLiteral("Project-Id-Version: Dravok Catalog"),
        QStringLiteral("POT-Creation-Date: 2010-04-16 16:53"),
        QStringLiteral("PO-Revision-Date: 2013-04-29 12:10+0400"),
        QStringLiteral("Last-Translator: "),
        QStringLiteral("MIME-Version: 1.0"),
        QStringLiteral("Content-Type: text/plain; charset=UTF-8"),
        QStringLiteral("Content-Transfer-Encoding: 8bit"),
        QStringLiteral("X-Generator: dxgettext 1.2.2"),
        QStringLiteral("Language-Team: "),
        QStringLiteral("X-Poedit-SourceCharset: utf-8"),
        // Added for the result count's plural entries (Russian has three forms).
        QStringLiteral("Plural-Forms: nplurals=3;"),
    };
    // An ASSERT, because the loop below indexes `header` by the size of `expected`.
    ASSERT_EQ(header.size(), expected.size()) << header.join(QLatin1Char('|')).toStdString();
    // Comparing beginnings lets a line carry more than is listed, such as the plural expression
    // after "nplurals=3;".
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(header[i].startsWith(expected[i])) << header[i].toStdString();
    EXPECT_TRUE(po.contains(QStringLiteral("POT-Creation-Date: 2010-04-16 16:53")))
        << "msgunfmt reads the same header";
    EXPECT_EQ(translator.lookup("Finish (%u)"), QStringLiteral("Завершить (%u)"));
}

TEST(Translation, PluralExpressionsFollowC)
{
    const QByteArray russian = "(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && "
                               "(n%100<10 || n%100>=20) ? 1 : 2)";
    // 11 ends in 1 but is excluded by n%100 != 11, and 1 is not in 2 to 4, so it takes form 2. 112
    // ends in 2, yet 112 % 100 = 12 is neither below 10 nor at least 20, so form 2 again; 1004
    // gives 4 in both tests and takes form 1.
    const std::pair<qint64, qint64> forms[]
        = {{0, 2},  {1, 0},  {2, 1},   {4, 1},   {5, 2},   {11, 2},  {14, 2},
           {21, 0}, {22, 1}, {101, 0}, {111, 2}, {112, 2}, {1004, 1}};
    for (const auto &[n, form] : forms)
        EXPECT_EQ(EvaluatePluralExpression(russian, n), form) << n;
    EXPECT_EQ(EvaluatePluralExpression("n != 1", 1), 0);
    EXPECT_EQ(EvaluatePluralExpression("n!=1", 3), 1);
    EXPECT_EQ(EvaluatePluralExpression("0", 7), 0);
    // For n = 5 the comparison gives 0 and its negation 1, so the sum is 1 + 6 - 3 = 4; wrong
    // precedence would give another number.
    EXPECT_EQ(EvaluatePluralExpression("!(n<=2) + 2*3 - 6/2", 5), 4);
    // Missing operands, a division by zero, an open bracket, a conditional without its second
    // branch, an unknown name and a doubled operator all have to give no value, rather than a form
    // number that would pick a wrong text.
    for (const char *bad : {"", "n %", "n / 0", "(n", "n ? 1", "x", "n == == 1"})
        EXPECT_EQ(EvaluatePluralExpression(bad, 1), std::nullopt) << bad;
    EXPECT_EQ(EvaluatePluralExpression(QByteArray(5000, '!') + "n", 1), std::nullopt)
        << "nesting is bounded";
}

TEST(Translation, RussianPluralEntriesPickTheirForm)
{
    EnvGuard env({{"LANG", "ru_RU.UTF-8"}});
    InitTranslation();
    EXPECT_EQ(_n("%u part", "%u parts", 1), QStringLiteral("%u деталь"));
    EXPECT_EQ(_n("%u part", "%u parts", 3), QStringLiteral("%u детали"));
    // 25 ends in 5 and so takes form 2. The %u stays in the text: the count only chooses the form,
    // and filling it in is left to the caller.
    EXPECT_EQ(_n("%u part", "%u parts", 25), QStringLiteral("%u деталей"));
    EXPECT_EQ(Translator().lookup("%u part"), QStringLiteral("%u деталь")) << "singular look-up";
    // No entry: English singular or plural by the count.
    EXPECT_EQ(_n("%u apple", "%u apples", 1), QStringLiteral("%u apple"));
    EXPECT_EQ(_n("%u apple", "%u apples", 2), QStringLiteral("%u apples"));
    UseLanguage(QStringLiteral("en"));
    // English uses the plural for everything but 1, zero included.
    EXPECT_EQ(_n("%u part", "%u parts", 0), QStringLiteral("%u parts"));
}
