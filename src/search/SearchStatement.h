// TSearchStatement, BuildSearchStatement: the parts search statement and its bound values, in
// the window's form, built by the look-up layer.
#pragma once

#include "lookup/LookupError.h"
#include "lookup/LookupStatement.h"
#include "search/SearchCriteria.h"

#include <QString>
#include <QStringList>
#include <vector>

class TOemHasher;

// "WHERE (" for the first condition of a statement (setting `conditionWritten`), "AND (" after.
QString NextConditionPrefix(bool &conditionWritten);

// A text value bound to a named parameter of the statement.
struct TSearchParam
{
    QString Name; // with its colon, as in the statement (":Code1")
    QString Value;
    bool operator==(const TSearchParam &) const = default;
};

// The search statement: its lines (joined by line breaks) and the text values bound to it.
// Nothing typed by the user is ever part of the text itself.
struct TSearchStatement
{
    QStringList Lines;
    std::vector<TSearchParam> Params;

    QString Text() const { return Lines.join(QLatin1Char('\n')); }
};

// Builds the search statement for `criteria`. `languagePrefix` picks the name column ("Eng"
// or empty). `words` is the scratch list the filter texts are split into; `hasher` computes the
// OEM hashes (its errors end the build).
TSearchStatement BuildSearchStatement(const SearchCriteria &criteria, const QString &languagePrefix,
                                      TOemHasher &hasher, QStringList &words);
TSearchStatement BuildSearchStatement(const SearchCriteria &criteria, const QString &languagePrefix,
                                      TOemHasher &hasher);

// The look-up layer's statement in this form; its hash function over `hasher`; and its error
// raised as the exception the window's callers expect (ESearchLimitError, EConvertError,
// EHashException).
TSearchStatement FromLookupStatement(const lookup::TStatement &statement);
lookup::THashText LookupHashText(TOemHasher &hasher);
[[noreturn]] void RaiseLookupError(const lookup::TLookupError &e);
