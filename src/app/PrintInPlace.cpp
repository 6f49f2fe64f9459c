// PrintInPlace: the pages into a temporary file beside the target, renamed over it when complete.
#include "app/PrintInPlace.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <filesystem>

// Paints into a temporary file in the target's own directory, so that the final rename stays
// within one file system; printing that has no PDF target is painted directly. Until the last step
// the temporary file removes itself, so an early return leaves none behind, and the guard gives
// the printer its own file name back.
bool PrintInPlace(QPrinter &printer, const std::function<TPrintResult(QPainter &)> &paint)
{
    const QString target = printer.outputFileName();
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !target.isEmpty();
    QTemporaryFile partial;
    if (toFile) {
        const QFileInfo info(target);
        partial.setFileTemplate(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                                + QStringLiteral(".XXXXXX"));
        if (!partial.open())
            return false;
        // Closing keeps the file and its name, and the printer then writes to it by that name.
        partial.close();
        printer.setOutputFileName(partial.fileName());
    }
    const auto restoreTarget = qScopeGuard([&] {
        if (toFile)
            printer.setOutputFileName(target);
    });

    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const TPrintResult result = paint(painter);
    if (result == TPrintResult::Stopped)
        printer.abort();
    const bool ended = painter.end();
    if (result == TPrintResult::Stopped)
        return true; // the user's choice, nothing to report
    if (!ended || printer.printerState() == QPrinter::Error)
        return false;
    if (toFile) {
        // A temporary file is private to its owner: without this the printed file would be too. A
        // new target gets 0644.
        const QFileDevice::Permissions permissions = QFileInfo::exists(target)
            ? QFile::permissions(target)
            : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                | QFileDevice::ReadOther;
        QFile::setPermissions(partial.fileName(), permissions);
        // QFile::rename would refuse an existing target; this one replaces it.
        std::error_code error;
        std::filesystem::rename(QFile::encodeName(partial.fileName()).toStdString(),
                                QFile::encodeName(target).toStdString(), error);
        if (error)
            return false;
        partial.setAutoRemove(false); // it is the printed file now
    }
    return true;
}
