// TMoTranslator: the MO catalogue reader; the process's translation layer and the _ look-ups.
#include "core/Translation.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QtEndian>

namespace {

constexpr quint32 kMoMagic = 0x950412de;

struct TLanguageState
{
    QString code = QStringLiteral("C");
    TMoTranslator *translator = nullptr;
    bool installed = false;
};

TLanguageState &State()
{
    static TLanguageState state;
    return state;
}

} // namespace

TMoTranslator::TMoTranslator(QObject *parent)
    : QTranslator(parent)
{
}

bool TMoTranslator::loadData(const QByteArray &data)
{
    m_entries.clear();
    const auto size = quint64(data.size());
    if (size < 28)
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    bool swapped = false;
    if (qFromLittleEndian<quint32>(bytes) == kMoMagic)
        swapped = false;
    else if (qFromBigEndian<quint32>(bytes) == kMoMagic)
        swapped = true;
    else
        return false;
    auto word = [&](quint64 offset) -> quint32 {
        return swapped ? qFromBigEndian<quint32>(bytes + offset)
                       : qFromLittleEndian<quint32>(bytes + offset);
    };
    const quint32 revision = word(4);
    if ((revision >> 16) != 0)
        return false;
    const quint64 count = word(8);
    const quint64 originals = word(12);
    const quint64 translations = word(16);
    if (originals + count * 8 > size || translations + count * 8 > size)
        return false;

    QHash<QByteArray, QByteArray> entries;
    entries.reserve(qsizetype(count));
    for (quint64 i = 0; i < count; ++i) {
        const quint64 keyLength = word(originals + i * 8);
        const quint64 keyOffset = word(originals + i * 8 + 4);
        const quint64 valueLength = word(translations + i * 8);
        const quint64 valueOffset = word(translations + i * 8 + 4);
        if (keyOffset + keyLength > size || valueOffset + valueLength > size)
            return false;
        // A plural entry holds "singular\0plural"; the singular is the key, the first form the
        // value.
        QByteArray key(data.constData() + keyOffset, qsizetype(keyLength));
        QByteArray value(data.constData() + valueOffset, qsizetype(valueLength));
        if (const auto nul = key.indexOf('\0'); nul >= 0)
            key.truncate(nul);
        if (const auto nul = value.indexOf('\0'); nul >= 0)
            value.truncate(nul);
        entries.insert(key, value);
    }
    m_entries = std::move(entries);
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
}

QString TMoTranslator::lookup(const QByteArray &utf8Key) const
{
    if (utf8Key.isEmpty())
        return QString();
    const auto it = m_entries.constFind(utf8Key);
    if (it == m_entries.constEnd() || it->isEmpty())
        return QString();
    return QString::fromUtf8(*it);
}

QString TMoTranslator::translate(const char *, const char *sourceText, const char *, int) const
{
    return sourceText ? lookup(QByteArray(sourceText)) : QString();
}

QString LanguageFromEnvironment()
{
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        QString value = qEnvironmentVariable(name);
        if (qstrcmp(name, "LANGUAGE") == 0)
            value = value.section(QLatin1Char(':'), 0, 0);
        const qsizetype cut = value.indexOf(QRegularExpression(QStringLiteral("[.@]")));
        if (cut >= 0)
            value.truncate(cut);
        value = value.trimmed();
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("C");
}

TMoTranslator &Translator()
{
    TLanguageState &state = State();
    if (!state.translator)
        state.translator = new TMoTranslator(); // lives as long as the process
    return *state.translator;
}

void UseLanguage(const QString &code)
{
    TLanguageState &state = State();
    state.code = code;
    TMoTranslator &translator = Translator();
    translator.clear();
    const QString language = code.section(QLatin1Char('_'), 0, 0);
    for (const QString &candidate : {code, language}) {
        if (candidate.isEmpty() || candidate == QLatin1String("en")
            || candidate == QLatin1String("C"))
            continue;
        if (translator.loadFile(
                QStringLiteral(":/locale/%1/LC_MESSAGES/default.mo").arg(candidate)))
            break;
    }
    if (!state.installed && QCoreApplication::instance()) {
        QCoreApplication::installTranslator(&translator);
        state.installed = true;
    }
}

void InitTranslation()
{
    UseLanguage(LanguageFromEnvironment());
}

QString GetCurrentLanguage()
{
    return State().code;
}

QString _(const char *sourceText)
{
    const QByteArray key(sourceText ? sourceText : "");
    const QString translated = Translator().lookup(key);
    return translated.isNull() ? QString::fromUtf8(key) : translated;
}

QString _(const QString &sourceText)
{
    const QString translated = Translator().lookup(sourceText.toUtf8());
    return translated.isNull() ? sourceText : translated;
}
