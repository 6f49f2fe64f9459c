// TSearchStatement, BuildSearchStatementQt: the parts search statement and its bound values, in
// the window's form, built by the look-up layer.
#pragma once

#include "lookup/LookupCriteria.h"
#include "lookup/LookupError.h"
#include "lookup/LookupStatement.h"
#include "lookup/OemHash.h"

#include <QString>
#include <QStringList>
#include <vector>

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

// lookup::BuildSearchStatement in the window's form, its errors raised as RaiseLookupError
// raises them. `languagePrefix` picks the name column ("Eng" or empty). `words` is the scratch
// list the filter texts are split into; `hasher` computes the OEM hashes.
TSearchStatement BuildSearchStatementQt(const lookup::SearchCriteria &criteria,
                                        const QString &languagePrefix, lookup::TOemHasher &hasher,
                                        QStringList &words);
TSearchStatement BuildSearchStatementQt(const lookup::SearchCriteria &criteria,
                                        const QString &languagePrefix, lookup::TOemHasher &hasher);

// The look-up layer's statement in this form; its hash function over `hasher`; and its error
// raised as the exception the window's callers expect (ESearchLimitError, EConvertError,
// EHashException).
TSearchStatement FromLookupStatement(const lookup::TStatement &statement);
lookup::THashText LookupHashText(lookup::TOemHasher &hasher);
[[noreturn]] void RaiseLookupError(const lookup::TLookupError &e);
