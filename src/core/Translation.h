// TMoTranslator and the translation layer (InitTranslation, UseLanguage, _): gettext MO
// catalogues for our texts and Qt's own.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QTranslator>
#include <optional>

// Reads a GNU gettext MO catalogue (either byte order) and answers Qt's translation requests
// from it, so Qt's own texts go through the same catalogue. Keys are the English source texts;
// the context Qt passes is ignored, as gettext has none here.
class TMoTranslator : public QTranslator
{
    Q_OBJECT
public:
    explicit TMoTranslator(QObject *parent = nullptr);

    // Replaces the loaded catalogue; false (and an empty catalogue) when the data is no MO file.
    bool loadData(const QByteArray &data);
    bool loadFile(const QString &path);
    void clear();

    // The translation of a source text, or a null string when the catalogue has none.
    QString lookup(const QByteArray &utf8Key) const;
    // The form of a plural entry for the count `n`, chosen by the header's Plural-Forms
    // expression (gettext's Germanic rule without one); a null string when the entry is missing.
    QString lookupPlural(const QByteArray &utf8Singular, qint64 n) const;
    // Index of the plural form for `n` under the loaded header.
    int pluralIndex(qint64 n) const;
    int count() const { return int(m_entries.size()); }
    QByteArray header() const { return m_entries.value(QByteArray()); }

    QString translate(const char *context, const char *sourceText,
                      const char *disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return m_entries.isEmpty(); }

private:
    QHash<QByteArray, QByteArray> m_entries;
    QHash<QByteArray, QList<QByteArray>> m_plurals; // singular -> every translated form
    QByteArray m_pluralExpression; // the header's "plural=" expression, empty when none
};

// Evaluates a gettext Plural-Forms expression (C operators on the variable n: ?:, ||, &&,
// ==, !=, <, <=, >, >=, +, -, *, /, %, !, parentheses). Nullopt when the text is no valid
// expression or divides by zero.
std::optional<qint64> EvaluatePluralExpression(const QByteArray &expression, qint64 n);

// The translation layer of the process. InitTranslation picks the language from the environment
// (lookup::LanguageFromEnvironment) and loads the embedded catalogue for it
// (":/locale/<code>/LC_MESSAGES/default.mo", trying the full code, then its language part);
// UseLanguage switches to another code ("en" has no catalogue, so the English source texts are
// shown).
void InitTranslation();
void UseLanguage(const QString &code);
QString GetCurrentLanguage();
TMoTranslator &Translator();

// The locale dates and numbers are written in for the interface: that of its language when it is
// not English (a Russian interface on an English system writes Russian dates), else the system's.
QLocale InterfaceLocale();

// Qt's own translations for the language in use (empty for English, or when they are not
// installed); asked after the program's catalogue.
QTranslator &QtTranslator();

// Translates one source text through the loaded catalogue; the text itself when it has no entry.
// The name is gettext's, the one every translator's tool looks for.
QString _(const char *sourceText); // NOLINT(bugprone-reserved-identifier)
QString _(const QString &sourceText); // NOLINT(bugprone-reserved-identifier)
// gettext's ngettext: the translated form of a plural entry for `n`, or the English singular
// (n == 1) or plural when the catalogue has none. Places ("%u") are left for the caller.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
QString _n(const char *singular, const char *plural, qint64 n);
