// BuildSearchStatement: the look-up layer's statement builder for the window's criteria.
#include "search/SearchStatement.h"

#include "core/OemHasher.h"
#include "lookup/LookupError.h"
#include "search/SearchLimits.h"
#include "search/SearchText.h"

QString NextConditionPrefix(bool &conditionWritten)
{
    return QString::fromLatin1(lookup::NextConditionPrefix(conditionWritten));
}

TSearchStatement FromLookupStatement(const lookup::TStatement &statement)
{
    TSearchStatement s;
    s.Lines.reserve(qsizetype(statement.Lines.size()));
    for (const std::string &line : statement.Lines)
        s.Lines.append(QString::fromStdString(line));
    for (const lookup::TParam &param : statement.Params)
        s.Params.push_back(
            {QString::fromStdString(param.Name), QString::fromStdString(param.Value)});
    return s;
}

lookup::THashText LookupHashText(TOemHasher &hasher)
{
    return [&hasher](const std::string &word) {
        return HashOemText(hasher, QString::fromStdString(word)).toStdString();
    };
}

void RaiseLookupError(const lookup::TLookupError &e)
{
    const QString message = QString::fromStdString(e.what());
    switch (e.kind()) {
    case lookup::TLookupErrorKind::Limit:
        throw ESearchLimitError(message);
    case lookup::TLookupErrorKind::Convert:
        throw EConvertError(message);
    case lookup::TLookupErrorKind::Hash:
        throw EHashException(message);
    case lookup::TLookupErrorKind::Database:
        break;
    }
    throw EComCodeException(message);
}

TSearchStatement BuildSearchStatement(const SearchCriteria &criteria, const QString &languagePrefix,
                                      TOemHasher &hasher, QStringList &words)
{
    std::vector<std::string> split;
    try {
        const lookup::TStatement statement
            = lookup::BuildSearchStatement(ToLookupCriteria(criteria), languagePrefix.toStdString(),
                                           LookupHashText(hasher), split);
        words.clear();
        for (const std::string &word : split)
            words.append(QString::fromStdString(word));
        return FromLookupStatement(statement);
    } catch (const lookup::TLookupError &e) {
        RaiseLookupError(e);
    }
}

TSearchStatement BuildSearchStatement(const SearchCriteria &criteria, const QString &languagePrefix,
                                      TOemHasher &hasher)
{
    QStringList words;
    return BuildSearchStatement(criteria, languagePrefix, hasher, words);
}
