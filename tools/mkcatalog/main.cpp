// dravok-mkcatalog: main() reads OUTDIR and the --parts, --seed and --pictures options and
// writes a demo catalogue there with generateCatalog.
#include "mkcatalog/CatalogBuilder.h"
#include "mkcatalog/DemoCatalog.h"

#include "core/BuildNumber.h"
#include <QCommandLineOption>

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>

namespace {

// Both bounds are inclusive, since main rejects only larger values. The error messages insert
// these constants, but HelpText repeats 50000000 as plain text, so a new limit for the parts has
// to be written there too.
constexpr qint64 MaxParts = 50'000'000;
constexpr int MaxPictureParts = 100'000;

// Goes to stderr, as the progress lines do, which leaves stdout to the help text and the version.
void PrintError(const QString &message)
{
    std::fprintf(stderr, "dravok-mkcatalog: %s\n", qPrintable(message));
}

// Returns the status instead of exiting, so that main can write "return BadArguments(...)" at each
// check and still unwind its locals.
int BadArguments(const QString &message)
{
    PrintError(message);
    std::fprintf(stderr,
                 "Usage: dravok-mkcatalog OUTDIR [--parts N] [--seed S] [--pictures N]\n"
                 "Try 'dravok-mkcatalog --help' for more.\n");
    return 2;
}

// The defaults named here are plain text. main sets none itself: an absent option leaves its field
// of TDemoOptions untouched, so the two have to be kept in step.
const char HelpText[]
    = "Usage: dravok-mkcatalog OUTDIR [--parts N] [--seed S] [--pictures N]\n"
      "\n"
      "Writes a Dravok Catalog folder: OUTDIR/database.sqb with the whole catalogue schema and "
      "its\n"
      "indexes, and OUTDIR/images/ with the part and car model pictures. The same seed and "
      "options\n"
      "always give the same catalogue. Nothing is overwritten: OUTDIR must not hold a "
      "database.sqb\n"
      "or an images folder yet; the catalogue is built under a temporary name inside OUTDIR and\n"
      "moved into place when it is complete.\n"
      "\n"
      "Options:\n"
      "  --parts N     number of parts (default 1000, at most 50000000)\n"
      "  --seed S      seed of the random choices, an unsigned number (default 1)\n"
      "  --pictures N  draw photos and schemes for parts among the first N IDs only (default 400;\n"
      "                0 draws no pictures at all, not even the car models). The number of\n"
      "                pictures stays bounded however many parts, so --parts 1000000 takes "
      "minutes.\n"
      "  -h, --help    show this text\n"
      "  --version     print the version and the build number\n"
      "\n"
      "Exit status: 0 done, 1 the catalogue could not be written, 2 bad arguments or an OUTDIR\n"
      "that holds a catalogue already.\n";

} // namespace

// Every check of the arguments comes before generateCatalog, so a wrong call ends with status 2
// before that function can write anything. Status 1 comes from the two catch blocks and means that
// generateCatalog threw.
int main(int argc, char **argv)
{
    // A command-line tool: it draws into images and never needs a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // What the headless platform says while it starts (no runtime folder, say) is no concern of
    // a catalogue writer; later warnings go through as usual.
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    // The constructor loads the platform plugin, so the environment variable and the silent
    // message handler must both be set before it. The application object has to exist before
    // pictures are drawn, because Qt's fonts depend on QGuiApplication.
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(previous);

    QCommandLineParser parser;
    // Makes "-parts 5" mean the same as "--parts 5"; by default Qt would read the single dash as a
    // row of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOption(QStringList {QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption partsOption(QStringLiteral("parts"), {}, QStringLiteral("N"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), {}, QStringLiteral("S"));
    const QCommandLineOption picturesOption(QStringLiteral("pictures"), {}, QStringLiteral("N"));
    const QCommandLineOption versionOption(QStringLiteral("version"));
    parser.addOptions({helpOption, partsOption, seedOption, picturesOption, versionOption});
    // parse() only reports an error, whereas process() would print it and end the program with a
    // status of its own. That keeps the exit codes in the hands of main.
    if (!parser.parse(QCoreApplication::arguments()))
        return BadArguments(parser.errorText());
    // Help and version are answered before OUTDIR and the option values are looked at, so "--help"
    // works with no folder given. An unknown option beside it is still an error, because parse()
    // has failed by then.
    if (parser.isSet(helpOption)) {
        std::fputs(HelpText, stdout);
        return 0;
    }
    if (parser.isSet(versionOption)) {
        std::printf("%s\n", qPrintable(VersionLineQt(QStringLiteral("dravok-mkcatalog"))));
        return 0;
    }
    // value() returns the last of several values, so without this check "--parts 10 --parts 20"
    // would quietly build 20 parts.
    for (const QCommandLineOption *option : {&partsOption, &seedOption, &picturesOption}) {
        if (parser.values(*option).size() > 1)
            return BadArguments(
                QStringLiteral("--%1 is given more than once.").arg(option->names().constFirst()));
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return BadArguments(QStringLiteral("OUTDIR is missing."));
    // The join puts the inner quotes and the message the outer ones: for "a b c" the text ends
    // with extra: "b", "c".
    if (positional.size() > 1)
        return BadArguments(QStringLiteral("Only one OUTDIR may be given; extra: \"%1\".")
                                .arg(positional.mid(1).join(QStringLiteral("\", \""))));

    TDemoOptions options;
    bool ok = true;
    if (parser.isSet(partsOption)) {
        options.parts = parser.value(partsOption).toLongLong(&ok);
        // toLongLong clears ok for an empty, non-numeric or overflowing text. Zero parts are
        // allowed. The user's text is inserted by the last arg(), so a "%1" typed in it is not
        // taken for a placeholder.
        if (!ok || options.parts < 0 || options.parts > MaxParts)
            return BadArguments(QStringLiteral("--parts wants a whole number from 0 to %1, not "
                                               "\"%2\".")
                                    .arg(MaxParts)
                                    .arg(parser.value(partsOption)));
    }
    if (parser.isSet(seedOption)) {
        options.seed = parser.value(seedOption).toULongLong(&ok);
        // The sign is looked for in the text itself, so "-1" and "+5" are refused whatever the
        // conversion makes of them.
        if (!ok || parser.value(seedOption).startsWith(QLatin1Char('-'))
            || parser.value(seedOption).startsWith(QLatin1Char('+')))
            return BadArguments(QStringLiteral("--seed wants an unsigned whole number, not \"%1\".")
                                    .arg(parser.value(seedOption)));
    }
    if (parser.isSet(picturesOption)) {
        options.pictureParts = parser.value(picturesOption).toInt(&ok);
        if (!ok || options.pictureParts < 0 || options.pictureParts > MaxPictureParts)
            return BadArguments(QStringLiteral("--pictures wants a whole number from 0 to %1, "
                                               "not \"%2\".")
                                    .arg(MaxPictureParts)
                                    .arg(parser.value(picturesOption)));
        // "--pictures 0" switches the car models off as well, and any accepted number above 0
        // switches them on.
        options.modelPictures = options.pictureParts > 0;
    }

    const QString &outDir = positional.constFirst();
    const QFileInfo outInfo(outDir);
    // A path that does not exist yet passes this check; only an existing non-folder is refused.
    if (outInfo.exists() && !outInfo.isDir())
        return BadArguments(QStringLiteral("\"%1\" is not a folder.").arg(outDir));
    for (const QString &name : {QStringLiteral("database.sqb"), QStringLiteral("images")}) {
        const QString path = outInfo.filePath() + QLatin1Char('/') + name;
        // exists() follows a symbolic link and is false when its target is gone, so a dangling
        // link has to be caught by isSymLink().
        if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
            return BadArguments(
                QStringLiteral("\"%1\" exists already; it is never overwritten.").arg(path));
    }

    options.progress
        = [](const QString &line) { std::fprintf(stderr, "  %s\n", qPrintable(line)); };
    QElapsedTimer timer;
    timer.start();
    std::fprintf(stderr, "dravok-mkcatalog: writing %s (%lld parts, seed %llu)\n",
                 qPrintable(outDir), static_cast<long long>(options.parts),
                 static_cast<unsigned long long>(options.seed));
    try {
        const TDemoStats stats = generateCatalog(outDir, options);
        // Created after generateCatalog has returned, so the size is that of the finished file.
        // Megabytes are decimal here: 12,500,000 bytes print as 12.5 MB.
        const QFileInfo database(outInfo.filePath() + QStringLiteral("/database.sqb"));
        std::fprintf(stderr,
                     "dravok-mkcatalog: done in %.1f s: %lld parts, %lld compatibility rows, "
                     "%lld text links, %lld OEM numbers, %lld pictures; database.sqb %.1f MB\n",
                     timer.elapsed() / 1000.0, static_cast<long long>(stats.parts),
                     static_cast<long long>(stats.partCompat),
                     static_cast<long long>(stats.textCompat),
                     static_cast<long long>(stats.oemNumbers),
                     static_cast<long long>(stats.pictures), database.size() / 1e6);
    } catch (const EComCodeException &error) {
        PrintError(error.message());
        return 1;
    } catch (const std::exception &error) {
        // what() gives bytes, read here as local 8-bit text, the same encoding that PrintError
        // converts back to.
        PrintError(QString::fromLocal8Bit(error.what()));
        return 1;
    }
    return 0;
}
