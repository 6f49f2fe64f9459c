// RunProcess and Median: what the paired benchmarks share.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Runs one whole process and returns the seconds it took, its standard output in `out` when asked
// for; a process that fails ends the benchmark.
inline double RunProcess(const QString &program, const QStringList &args, QByteArray *out = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!out)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, args);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        std::fprintf(stderr, "%s: %s failed\n", qPrintable(QCoreApplication::applicationName()),
                     qPrintable(program));
        std::exit(1);
    }
    const double took = timer.nsecsElapsed() / 1e9;
    if (out)
        *out = process.readAllStandardOutput();
    return took;
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
