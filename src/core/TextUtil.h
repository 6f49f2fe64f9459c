// Text helpers: IncludeTrailingPathDelimiter, TodayAsYyyymmdd, FormatText, SplitHint (THintParts),
// ShownText.
#pragma once

#include <QString>
#include <QStringList>

// The path delimiter of this platform, as the folder values end with it.
inline constexpr QChar PathDelimiter = QLatin1Char('/');

// Appends the path delimiter unless the text already ends with it (an empty text stays empty).
QString IncludeTrailingPathDelimiter(const QString &path);

// Today's local date as "yyyymmdd", the form of the "LastUpdate" setting.
QString TodayAsYyyymmdd();

// Fills the "%s", "%d" and "%u" places of a message in order, the way the translated message
// texts are written ("Finish (%u)", "Database file not found: \"%s\"."); "%%" is a percent sign.
QString FormatText(const QString &format, const QStringList &arguments);

// A hint "short|long": the short part is the tool tip, the long part the status-bar text.
// Without "|" both are the whole text.
struct THintParts
{
    QString shortPart;
    QString longPart;
};
THintParts SplitHint(const QString &hint);

// How much of one catalogue text the windows lay out: a cell, a label or a list line holds at
// most kShownTextLength characters, a description kShownLongTextLength, a tool tip with the
// longer form kTipTextLength. Laying out a cell of megabytes freezes the window for long.
inline constexpr qsizetype kShownTextLength = 1000;
inline constexpr qsizetype kShownLongTextLength = 20000;
inline constexpr qsizetype kTipTextLength = 10000;

// `text` cut to `limit` characters, with "…" marking the cut; shorter texts as they are.
QString ShownText(const QString &text, qsizetype limit = kShownTextLength);
