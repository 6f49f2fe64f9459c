// main of dravok-find: hands the command line to RunFindCommand.
#include "search/find/FindCommand.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dravok-find"));
    return RunFindCommand(app.arguments().mid(1), stdout, stderr);
}
