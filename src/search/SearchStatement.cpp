// BuildSearchStatementQt: the look-up layer's statement builder in the window's form.
#include "search/SearchStatement.h"

#include "lookup/LookupError.h"
#include "search/SearchLimits.h"
#include "search/SearchText.h"

// Converts searches between the std::string types of the look-up layer and the QString types of
// the windows. Criteria go into the look-up layer's builder together with a hash callback, and the
// finished statement comes back line by line and parameter by parameter. The overload without a
// word list calls the other with a list it then discards. A look-up error leaves the builder as
// one of the window's exceptions.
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

lookup::THashText LookupHashText(lookup::TOemHasher &hasher)
{
    // The returned function keeps a reference to the hasher, so the hasher must outlive it.
    return [&hasher](const std::string &word) { return lookup::HashOemText(hasher, word); };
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
    // Database errors have no class of their own here: they leave the switch and are raised as the
    // general EComCodeException.
    case lookup::TLookupErrorKind::Database:
        break;
    }
    throw EComCodeException(message);
}

TSearchStatement BuildSearchStatementQt(const lookup::SearchCriteria &criteria,
                                        const QString &languagePrefix, lookup::TOemHasher &hasher,
                                        QStringList &words)
{
    std::vector<std::string> split;
    try {
        const lookup::TStatement statement = lookup::BuildSearchStatement(
            criteria, languagePrefix.toStdString(), LookupHashText(hasher), split);
        // The caller's list is replaced only after the statement was built, so a look-up error
        // leaves its old words in place.
        words.clear();
        for (const std::string &word : split)
            words.append(QString::fromStdString(word));
        return FromLookupStatement(statement);
    } catch (const lookup::TLookupError &e) {
        RaiseLookupError(e);
    }
}

TSearchStatement BuildSearchStatementQt(const lookup::SearchCriteria &criteria,
                                        const QString &languagePrefix, lookup::TOemHasher &hasher)
{
    QStringList words;
    return BuildSearchStatementQt(criteria, languagePrefix, hasher, words);
}
