// NormalizeOemQt, HashOemQt, HashOemTextQt: the look-up layer's OEM rules for QString callers,
// failing with EHashException.
#pragma once

#include "core/Exceptions.h"
#include "lookup/OemHash.h"

#include <QString>

// lookup::NormalizeOem (lookup/LookupText.h) on a QString.
QString NormalizeOemQt(const QString &word);

// lookup::TOemHasher::HashOem on a QString; its errors raise EHashException.
qint32 HashOemQt(lookup::TOemHasher &hasher, const QString &normalizedWord);

// HashOemQt as decimal text with a leading minus sign for negative values: the form stored in
// OEM.OEM and written into the OEM condition.
QString HashOemTextQt(lookup::TOemHasher &hasher, const QString &normalizedWord);

// The same with a hasher of its own, for callers that hash now and then (tools, tests).
QString HashOemTextQt(const QString &normalizedWord);
