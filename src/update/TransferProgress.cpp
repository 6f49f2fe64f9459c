// TTransferProgressText, TPictureCountText and their formatting.
#include "update/TransferProgress.h"

#include "core/TextUtil.h"
#include "core/Translation.h"
#include "update/FileRoutines.h"

#include <QElapsedTimer>

// Turns raw progress reports into the lines the update panel shows, and limits how often they
// come. A download report is stamped with the clock and stored as a sample before the pace check,
// so reports that yield no text still count towards the speed. BytesPerSecond averages over the
// stored samples, and FormatTransferAmount adds the speed and the time left as they become known.
// Picture counts pass through the same pace check but keep no samples. The default clock counts
// from its first call anywhere in the process, so only differences between its readings mean
// anything.
TMillisecondClock SteadyMilliseconds()
{
    return [] {
        static const QElapsedTimer started = [] {
            QElapsedTimer timer;
            timer.start();
            return timer;
        }();
        return started.elapsed();
    };
}

// Minutes are padded only behind hours: 7 gives "0:07", 3723 gives "1:02:03". A negative value
// counts as zero.
QString FormatTimeLeft(qint64 seconds)
{
    seconds = std::max<qint64>(0, seconds);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    const QString secondsText = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (hours > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(secondsText);
    return QStringLiteral("%1:%2").arg(minutes).arg(secondsText);
}

QString FormatTransferAmount(qint64 transferred, qint64 total, std::optional<qint64> bytesPerSecond)
{
    const QString done = FormatByteSize(transferred);
    const QString whole = FormatByteSize(total);
    if (!bytesPerSecond)
        return FormatText(_("%s of %s"), {done, whole});
    const QString speed = FormatByteSize(*bytesPerSecond);
    if (*bytesPerSecond <= 0 || total <= 0)
        return FormatText(_("%s of %s, %s/s"), {done, whole, speed});
    const qint64 remaining = std::max<qint64>(0, total - transferred);
    // Rounded up, so "0:00" appears only when nothing remains: 2500 bytes at 1000 a second give
    // (2500 + 999) / 1000 = 3 seconds.
    const qint64 secondsLeft = (remaining + *bytesPerSecond - 1) / *bytesPerSecond;
    return FormatText(_("%s of %s, %s/s, %s left"),
                      {done, whole, speed, FormatTimeLeft(secondsLeft)});
}

TTransferProgressText::TTransferProgressText(TMillisecondClock clock)
    : m_clock(std::move(clock))
{
}

std::optional<qint64> TTransferProgressText::BytesPerSecond() const
{
    if (m_samples.size() < 2)
        return std::nullopt;
    const TSample &first = m_samples.front();
    const TSample &last = m_samples.back();
    const qint64 span = last.ms - first.ms;
    // This also keeps a zero span out of the division below. Samples at 0 ms with 0 bytes and at
    // 1500 ms with 3000 bytes give 3000 * 1000 / 1500 = 2000.
    if (span < kRateKnownMs)
        return std::nullopt;
    return (last.bytes - first.bytes) * 1000 / span;
}

std::optional<QString> TTransferProgressText::Report(qint64 transferred, qint64 total)
{
    const qint64 now = m_clock();
    // A repeated download starts from nothing again: its speed is its own.
    if (!m_samples.empty() && transferred < m_samples.back().bytes) {
        m_samples.clear();
        m_lastShownMs.reset();
    }
    m_samples.push_back({now, transferred});
    // The oldest sample kept is the last one at or before the window's start, so the average
    // always spans the whole window once the download is that old.
    while (m_samples.size() > 2 && m_samples[1].ms <= now - kRateWindowMs)
        m_samples.pop_front();
    // A negative total means an unknown size, so no report then counts as the last.
    const bool last = total >= 0 && transferred >= total;
    if (m_lastShownMs && !last && now - *m_lastShownMs < kShowIntervalMs)
        return std::nullopt;
    m_lastShownMs = now;
    return FormatTransferAmount(transferred, total, BytesPerSecond());
}

TPictureCountText::TPictureCountText(TMillisecondClock clock)
    : m_clock(std::move(clock))
{
}

QString TPictureCountText::Format(qint64 done, qint64 total)
{
    // The plural form follows `done`, not `total`.
    return FormatText(_n("picture %s of %s", "pictures %s of %s", done),
                      {QString::number(done), QString::number(total)});
}

std::optional<QString> TPictureCountText::Report(qint64 done, qint64 total)
{
    const qint64 now = m_clock();
    // Both ends pass the pace check, so the final count is shown however soon it follows the
    // previous one.
    const bool edge = done <= 0 || done >= total;
    if (m_lastShownMs && !edge && now - *m_lastShownMs < kShowIntervalMs)
        return std::nullopt;
    m_lastShownMs = now;
    return Format(done, total);
}
