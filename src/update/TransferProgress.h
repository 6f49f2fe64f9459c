// TTransferProgressText, TPictureCountText: the amount lines under the update panel's bar, "12.30
// Mb of 33.00 Mb, 2.10 Mb/s, 0:12 left" during a download and "pictures 120 of 480" during the
// picture step, with the pace at which they reach the panel.
#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <optional>

// Milliseconds of a steady clock; tests give a fake one.
using TMillisecondClock = std::function<qint64()>;
TMillisecondClock SteadyMilliseconds();

// "1.00 Mb of 2.00 Mb", then ", 512.00 Kb/s" once the speed is known, then ", 0:12 left" once
// the speed is above zero and the size known; sizes as FormatByteSize writes them.
QString FormatTransferAmount(qint64 transferred, qint64 total,
                             std::optional<qint64> bytesPerSecond);
// "0:07", "12:34", "1:02:03".
QString FormatTimeLeft(qint64 seconds);

// The amount line of one download. Reports come as often as the connector sends them (up to 50
// a second); a text is handed out for the first report, for the last (transferred reaches the
// size) and otherwise at most every kShowIntervalMs, so the window thread is not flooded. The
// speed is averaged over the last kRateWindowMs and known once the reports span kRateKnownMs.
class TTransferProgressText
{
public:
    static constexpr qint64 kShowIntervalMs = 250;
    static constexpr qint64 kRateWindowMs = 3000;
    static constexpr qint64 kRateKnownMs = 1000;

    explicit TTransferProgressText(TMillisecondClock clock = SteadyMilliseconds());

    // The text to show now, or none when the last one shown is too recent.
    std::optional<QString> Report(qint64 transferred, qint64 total);
    // Bytes per second over the last seconds; none until they span kRateKnownMs.
    std::optional<qint64> BytesPerSecond() const;

private:
    struct TSample
    {
        qint64 ms;
        qint64 bytes;
    };
    TMillisecondClock m_clock;
    std::deque<TSample> m_samples;
    std::optional<qint64> m_lastShownMs;
};

// "pictures 120 of 480" (the word in the plural form the count asks for), handed out for the
// first and the last picture and otherwise at most every kShowIntervalMs: pictures come by the
// thousand a second.
class TPictureCountText
{
public:
    static constexpr qint64 kShowIntervalMs = TTransferProgressText::kShowIntervalMs;

    explicit TPictureCountText(TMillisecondClock clock = SteadyMilliseconds());

    static QString Format(qint64 done, qint64 total);
    std::optional<QString> Report(qint64 done, qint64 total);

private:
    TMillisecondClock m_clock;
    std::optional<qint64> m_lastShownMs;
};
