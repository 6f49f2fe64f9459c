// RandomBytes: seeded input shared by the digest tests.
#pragma once

#include <QByteArray>
#include <QRandomGenerator>

// Reproducible pseudo-random input for the digest tests.
inline QByteArray RandomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &b : bytes)
        b = char(generator.bounded(256));
    return bytes;
}
