// ListPart, TListFile: the parts and the temporary lists file the lists tests share.
#pragma once

#include "lists/ListStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// A part as the result list would hand it over; vendor and group from its ID unless given.
inline TListPart ListPart(qint64 id, qint64 vendor = 0, qint64 group = 0)
{
    TListPart part;
    part.PartId = id;
    part.VendorId = vendor ? vendor : 10 + id % 2;
    part.GroupId = group ? group : 100 + id % 3;
    part.VendorName = part.VendorId == 10 ? QStringLiteral("Дравок") : QStringLiteral("Kvor");
    part.Code = QStringLiteral("DR-%1").arg(id, 4, 10, QLatin1Char('0'));
    part.Name = QStringLiteral("Шрус наружный %1").arg(id);
    part.OemNumbers = QStringLiteral("2108-2215012, 21080-2215012");
    return part;
}

// A lists file in a temporary folder (its folder not yet made), and a store on it.
struct TListFile
{
    QTemporaryDir dir;
    QString path() const { return dir.path() + QStringLiteral("/data/Dravok/lists.sqb"); }
    void openStore(TListStore &store) const
    {
        const TListOpenResult result = store.open(path());
        ASSERT_TRUE(result.Opened) << result.Notice.toStdString();
        ASSERT_TRUE(result.Notice.isEmpty()) << result.Notice.toStdString();
    }
};
