// TMoTranslator: the MO catalogue reader; the process's translation layer and the _ look-ups.
#include "core/Translation.h"

#include "lookup/LookupError.h"
#include "lookup/LookupVersion.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QtEndian>
#include <algorithm>

namespace {

// Reads gettext MO data into hash tables and answers text requests of the program, the look-up
// layer and Qt from them. UseLanguage drives the loading: it empties the one process-wide
// TMoTranslator, reads the embedded catalogue, loads Qt's own texts beside it and installs both
// translators once an application object exists. The _ functions ask that translator directly, so
// they do not depend on the installation, and fall back to the source text. Plural look-ups run
// the header's expression through a parser that computes the value while it reads.
constexpr quint32 kMoMagic = 0x950412de;

// Both translators are created on first request and kept from then on; `installed` stops a later
// language switch from registering them with the application a second time.
struct TLanguageState
{
    QString code = QStringLiteral("C");
    TMoTranslator *translator = nullptr;
    QTranslator *qtTranslator = nullptr; // Qt's own texts
    bool installed = false;
};

// A function-local static is built at the first call, so code running during static initialisation
// also finds it ready.
TLanguageState &State()
{
    static TLanguageState state;
    return state;
}

// Recursive descent over the C grammar of a Plural-Forms expression.
class TPluralParser
{
public:
    TPluralParser(const QByteArray &text, qint64 n)
        : m_text(text)
        , m_n(n)
    {
    }
    // The whole text has to be used up: "n != 1 2" yields a value but leaves "2" unread, so it
    // counts as invalid. Blanks at the end are allowed.
    std::optional<qint64> Run()
    {
        const std::optional<qint64> value = Conditional();
        Blanks();
        if (!value || m_at != m_text.size())
            return std::nullopt;
        return value;
    }

private:
    void Blanks()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t'))
            ++m_at;
    }
    // Moves past the token only on a match. After a refusal just the blanks are skipped, so the
    // caller can try the next operator from the same place.
    bool Take(const char *token)
    {
        Blanks();
        const qsizetype length = qsizetype(qstrlen(token));
        if (m_text.mid(m_at, length) != token)
            return false;
        // "<" must not swallow the "<" of "<=", nor "!" the start of "!=".
        if (length == 1 && m_at + 1 < m_text.size() && m_text[m_at + 1] == '='
            && QByteArray("<>!=").contains(token[0]))
            return false;
        m_at += length;
        return true;
    }
    // The entry rule with the weakest binding; each rule calls the next tighter one, and nullopt
    // from below ends the whole evaluation. For "n==1 ? 0 : n%10>=2 ? 1 : 2" and n = 5, the first
    // test is 0, the nested conditional finds 5 >= 2 and yields 1, so the result is 1.
    std::optional<qint64> Conditional()
    {
        const std::optional<qint64> test = Or();
        if (!test || !Take("?"))
            return test;
        // Both branches are evaluated, because evaluating is also what moves past their text. A
        // division by zero in the branch not chosen therefore still makes the result nullopt.
        const std::optional<qint64> yes = Conditional();
        if (!yes || !Take(":"))
            return std::nullopt;
        const std::optional<qint64> no = Conditional();
        if (!no)
            return std::nullopt;
        return *test ? yes : no;
    }
    std::optional<qint64> Or()
    {
        std::optional<qint64> left = And();
        while (left && Take("||")) {
            // The right side is read even when the left already decides, since its text must be
            // consumed. And() works the same way.
            const std::optional<qint64> right = And();
            if (!right)
                return std::nullopt;
            left = (*left || *right) ? 1 : 0;
        }
        return left;
    }
    std::optional<qint64> And()
    {
        std::optional<qint64> left = Equality();
        while (left && Take("&&")) {
            const std::optional<qint64> right = Equality();
            if (!right)
                return std::nullopt;
            left = (*left && *right) ? 1 : 0;
        }
        return left;
    }
    std::optional<qint64> Equality()
    {
        std::optional<qint64> left = Relation();
        while (left) {
            const bool equal = Take("==");
            if (!equal && !Take("!="))
                break;
            const std::optional<qint64> right = Relation();
            if (!right)
                return std::nullopt;
            // One expression serves both operators: for 3 != 1 the operands differ and `equal` is
            // false, so the two falses match and give 1.
            left = ((*left == *right) == equal) ? 1 : 0;
        }
        return left;
    }
    std::optional<qint64> Relation()
    {
        // Chains run from left to right as in C, with each result becoming the next left operand:
        // 3 > 2 > 1 turns into 1 > 1, which is 0.
        std::optional<qint64> left = Sum();
        while (left) {
            int op = 0;
            if (Take("<="))
                op = 1;
            else if (Take(">="))
                op = 2;
            else if (Take("<"))
                op = 3;
            else if (Take(">"))
                op = 4;
            else
                break;
            const std::optional<qint64> right = Sum();
            if (!right)
                return std::nullopt;
            const bool result = op == 1 ? *left <= *right
                : op == 2               ? *left >= *right
                : op == 3               ? *left < *right
                                        : *left > *right;
            left = result ? 1 : 0;
        }
        return left;
    }
    std::optional<qint64> Sum()
    {
        std::optional<qint64> left = Product();
        while (left) {
            const bool plus = Take("+");
            if (!plus && !Take("-"))
                break;
            const std::optional<qint64> right = Product();
            if (!right)
                return std::nullopt;
            // Folding into `left` at once keeps subtraction left-associative: 7 - 2 - 1 is 4, not
            // 6.
            left = plus ? *left + *right : *left - *right;
        }
        return left;
    }
    std::optional<qint64> Product()
    {
        std::optional<qint64> left = Unary();
        while (left) {
            char op = 0;
            if (Take("*"))
                op = '*';
            else if (Take("/"))
                op = '/';
            else if (Take("%"))
                op = '%';
            else
                break;
            const std::optional<qint64> right = Unary();
            // The zero test must come before the next line, where dividing by zero would be
            // undefined behaviour.
            if (!right || (op != '*' && *right == 0))
                return std::nullopt;
            left = op == '*' ? *left * *right : op == '/' ? *left / *right : *left % *right;
        }
        return left;
    }
    std::optional<qint64> Unary()
    {
        if (++m_depth > 100) // a hostile header cannot exhaust the stack
            return std::nullopt;
        // The destructor lowers the count on each return below, so m_depth measures the nesting
        // still open ("!" and parentheses), not the number of operands. A long flat sum does not
        // come near the limit.
        struct Leave
        {
            int &depth;
            ~Leave() { --depth; }
        } leave {m_depth};
        if (Take("!")) {
            const std::optional<qint64> value = Unary();
            if (!value)
                return std::nullopt;
            return *value ? 0 : 1;
        }
        return Primary();
    }
    std::optional<qint64> Primary()
    {
        // Parentheses start again at the weakest rule, so even a conditional may stand inside
        // them.
        if (Take("(")) {
            const std::optional<qint64> value = Conditional();
            if (!value || !Take(")"))
                return std::nullopt;
            return value;
        }
        Blanks();
        if (m_at < m_text.size() && m_text[m_at] == 'n') {
            ++m_at;
            return m_n;
        }
        qsizetype end = m_at;
        // Nine digits at most, so the conversion cannot overflow. A tenth digit stays unread, no
        // rule accepts it there, and the expression is rejected.
        while (end < m_text.size() && m_text[end] >= '0' && m_text[end] <= '9' && end - m_at < 9)
            ++end;
        if (end == m_at)
            return std::nullopt;
        const qint64 value = m_text.mid(m_at, end - m_at).toLongLong();
        m_at = end;
        return value;
    }

    // Held by reference: the expression has to outlive the parser.
    const QByteArray &m_text;
    qint64 m_n;
    qsizetype m_at = 0;
    int m_depth = 0;
};

} // namespace

std::optional<qint64> EvaluatePluralExpression(const QByteArray &expression, qint64 n)
{
    return TPluralParser(expression, n).Run();
}

TMoTranslator::TMoTranslator(QObject *parent)
    : QTranslator(parent)
{
}

// Entries are collected in local tables and moved into the members only after the last one has
// passed its bounds check, so a file that breaks off midway never leaves a partial set of entries.
bool TMoTranslator::loadData(const QByteArray &data)
{
    m_entries.clear();
    const auto size = quint64(data.size());
    // The fixed MO header is seven 32-bit words, 28 bytes, so the header reads below stay inside
    // the data.
    if (size < 28)
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    bool swapped = false;
    // The magic number reveals the byte order of the file: whichever reading matches is then used
    // for every other word.
    if (qFromLittleEndian<quint32>(bytes) == kMoMagic)
        swapped = false;
    else if (qFromBigEndian<quint32>(bytes) == kMoMagic)
        swapped = true;
    else
        return false;
    // Does no bounds check of its own; each offset passed in must have been checked before.
    auto word = [&](quint64 offset) -> quint32 {
        return swapped ? qFromBigEndian<quint32>(bytes + offset)
                       : qFromLittleEndian<quint32>(bytes + offset);
    };
    const quint32 revision = word(4);
    // The upper half is the major revision, which stands for the layout; differing minor revisions
    // are accepted.
    if ((revision >> 16) != 0)
        return false;
    const quint64 count = word(8);
    const quint64 originals = word(12);
    const quint64 translations = word(16);
    // Each table takes 8 bytes per entry, a length and an offset: 3 entries from offset 28 need 52
    // bytes. The values are 32-bit numbers held in 64 bits, so neither the product nor the sum can
    // wrap around and slip past the test.
    if (originals + count * 8 > size || translations + count * 8 > size)
        return false;

    QHash<QByteArray, QByteArray> entries;
    QHash<QByteArray, QList<QByteArray>> plurals;
    entries.reserve(qsizetype(count));
    for (quint64 i = 0; i < count; ++i) {
        const quint64 keyLength = word(originals + i * 8);
        const quint64 keyOffset = word(originals + i * 8 + 4);
        const quint64 valueLength = word(translations + i * 8);
        const quint64 valueOffset = word(translations + i * 8 + 4);
        if (keyOffset + keyLength > size || valueOffset + valueLength > size)
            return false;
        // A plural entry holds "singular\0plural"; the singular is the key, the first form the
        // value, and every form is kept for the plural look-up.
        QByteArray key(data.constData() + keyOffset, qsizetype(keyLength));
        QByteArray value(data.constData() + valueOffset, qsizetype(valueLength));
        if (const auto nul = key.indexOf('\0'); nul >= 0) {
            key.truncate(nul);
            // Has to run before the value is truncated below, as it needs all the forms. Key
            // "file\0files" with value "Datei\0Dateien" stores both forms under "file" here, while
            // m_entries gets only "Datei".
            plurals.insert(key, value.split('\0'));
        }
        if (const auto nul = value.indexOf('\0'); nul >= 0)
            value.truncate(nul);
        entries.insert(key, value);
    }
    m_entries = std::move(entries);
    m_plurals = std::move(plurals);
    m_pluralExpression.clear();
    // In an MO file the entry with the empty key is the header, a block of "Name: value" lines.
    for (const QByteArray &line : m_entries.value(QByteArray()).split('\n')) {
        if (!line.trimmed().toLower().startsWith("plural-forms:"))
            continue;
        // The "nplurals=" field does not match, because an "s" precedes its equals sign.
        // "nplurals=2; plural=n != 1;" leaves "n != 1" once the 7 characters of "plural=" and the
        // final semicolon are gone.
        const qsizetype at = line.indexOf("plural=");
        if (at >= 0) {
            QByteArray expression = line.mid(at + 7).trimmed();
            if (expression.endsWith(';'))
                expression.chop(1);
            m_pluralExpression = expression;
        }
    }
    return true;
}

bool TMoTranslator::loadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_entries.clear();
        return false;
    }
    return loadData(file.readAll());
}

void TMoTranslator::clear()
{
    m_entries.clear();
    m_plurals.clear();
    m_pluralExpression.clear();
}

int TMoTranslator::pluralIndex(qint64 n) const
{
    // Without an expression there are two forms: 1 takes index 0, while 0 and 5 take index 1.
    if (m_pluralExpression.isEmpty())
        return n == 1 ? 0 : 1;
    const std::optional<qint64> index = EvaluatePluralExpression(m_pluralExpression, n);
    // An invalid expression or an index outside 0 to 999 selects the first form; the range test
    // comes before the narrowing to int.
    return index && *index >= 0 && *index < 1000 ? int(*index) : 0;
}

QString TMoTranslator::lookupPlural(const QByteArray &utf8Singular, qint64 n) const
{
    const auto it = m_plurals.constFind(utf8Singular);
    if (it == m_plurals.constEnd())
        return QString();
    const int index = pluralIndex(n);
    // A form the catalogue lacks falls back to the first, as gettext's tools would show it.
    const QByteArray form = index < it->size() ? it->at(index) : it->value(0);
    // An empty form means untranslated. The null string lets _n tell this apart and use the
    // English text.
    if (form.isEmpty())
        return QString();
    return QString::fromUtf8(form);
}

QString TMoTranslator::lookup(const QByteArray &utf8Key) const
{
    // The empty key would find the header, and its raw text would appear wherever an empty string
    // is translated.
    if (utf8Key.isEmpty())
        return QString();
    const auto it = m_entries.constFind(utf8Key);
    if (it == m_entries.constEnd() || it->isEmpty())
        return QString();
    return QString::fromUtf8(*it);
}

QString TMoTranslator::translate(const char *, const char *sourceText, const char *, int) const
{
    // A null string makes Qt go on to the next installed translator. The count is ignored here, so
    // a plural entry answers with its first form.
    return sourceText ? lookup(QByteArray(sourceText)) : QString();
}

TMoTranslator &Translator()
{
    TLanguageState &state = State();
    if (!state.translator)
        state.translator = new TMoTranslator(); // lives as long as the process
    return *state.translator;
}

namespace {

// A language the source texts are written in: it has no catalogue.
bool IsSourceLanguage(const QString &language)
{
    return language.isEmpty() || language == QLatin1String("en") || language == QLatin1String("C");
}

} // namespace

QLocale InterfaceLocale()
{
    const QString &code = State().code;
    // Only the part before the underscore decides: "en_GB" counts as a source language and gets
    // the default locale, "de_AT" gets its own.
    return IsSourceLanguage(code.section(QLatin1Char('_'), 0, 0)) ? QLocale() : QLocale(code);
}

QTranslator &QtTranslator()
{
    TLanguageState &state = State();
    if (!state.qtTranslator)
        state.qtTranslator = new QTranslator(); // lives as long as the process
    return *state.qtTranslator;
}

void UseLanguage(const QString &code)
{
    TLanguageState &state = State();
    state.code = code;
    TMoTranslator &translator = Translator();
    // Needed because source languages skip the loading below; without it a switch to English would
    // keep showing the earlier catalogue.
    translator.clear();
    const QString language = code.section(QLatin1Char('_'), 0, 0);
    // The first catalogue that loads wins: "de_AT" is tried before "de".
    for (const QString &candidate : {code, language}) {
        if (IsSourceLanguage(candidate))
            continue;
        if (translator.loadFile(
                QStringLiteral(":/locale/%1/LC_MESSAGES/default.mo").arg(candidate)))
            break;
    }
    // Qt's own texts (a line edit's context menu, the file and print dialogs) in the same
    // language, from Qt's translations (qt6-translations-l10n) when they are installed. A load
    // that finds nothing leaves the translator empty, so English undoes an earlier language.
    QTranslator &qt = QtTranslator();
    if (IsSourceLanguage(language)
        || !qt.load(QLocale(code), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        (void)qt.load(QString());
    // Without an application object there is nothing to install into; the flag stays false, and a
    // later call makes up for it. Once installed, the same two objects are merely reloaded.
    if (!state.installed && QCoreApplication::instance()) {
        // The translator installed last is asked first: the program's catalogue before Qt's.
        QCoreApplication::installTranslator(&qt);
        QCoreApplication::installTranslator(&translator);
        state.installed = true;
    }
}

void InitTranslation()
{
    UseLanguage(QString::fromStdString(lookup::LanguageFromEnvironment()));
}

QString GetCurrentLanguage()
{
    return State().code;
}

namespace {
// The look-up layer's messages go through the same catalogue.
const bool kLookupTranslated = [] {
    // The initialiser runs for its side effect. The lambda calls _ at each request, so the
    // messages follow later language switches.
    lookup::SetTranslator([](const char *sourceText) { return _(sourceText).toStdString(); });
    return true;
}();
} // namespace

QString _(const char *sourceText)
{
    // A null pointer is treated as an empty text and gives an empty result.
    const QByteArray key(sourceText ? sourceText : "");
    const QString translated = Translator().lookup(key);
    return translated.isNull() ? QString::fromUtf8(key) : translated;
}

QString _n(const char *singular, const char *plural,
           qint64 n) // NOLINT(bugprone-reserved-identifier)
{
    // Only the singular serves as the key, matching how loadData stores plural entries.
    QString translated = Translator().lookupPlural(QByteArray(singular), n);
    if (!translated.isNull())
        return translated;
    // These are the English source texts, so the English rule applies whatever language is set.
    return QString::fromUtf8(n == 1 ? singular : plural);
}

QString _(const QString &sourceText)
{
    const QString translated = Translator().lookup(sourceText.toUtf8());
    return translated.isNull() ? sourceText : translated;
}
