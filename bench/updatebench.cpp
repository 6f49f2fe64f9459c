// The data update against curl on loopback, each side a whole process, alternating, median of
// the paired ratios. Both fetch from one reference server that this process runs.
//
//   updatebench pictures CURL WORKDIR ROUNDS [COUNT] [KB]
//     a picture update of COUNT new pictures of about KB kilobytes through DataUpdate, against
//     one curl invocation fetching the same URLs (the two parameter requests, the list and
//     every picture) on one kept connection;
//   updatebench database CURL MD5SUM WORKDIR ROUNDS [MIB]
//     a MIB MiB catalogue through DownloadFile with its digest check and safe replacement,
//     against curl into a file followed by md5sum of it.
//
// Prints one line per round (ours, theirs, ratio) and then "median RATIO".
#include "bench/BenchPairs.h"
#include "core/AppContext.h"
#include "refserver/RefServerSandbox.h"
#include "server/FormFields.h"
#include "server/ServerConnector.h"
#include "server/ServerReplies.h"
#include "server/ServerRequests.h"
#include "update/DataUpdate.h"
#include "update/FileRoutines.h"
#include "update/UpdatePanel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

// The update panel without a window: the bench measures the update's own work.
class TQuietPanel : public TUpdatePanel
{
public:
    // No window exists here, so showing and hiding do nothing, while the text and progress setters
    // keep their value for the matching getters to return.
    void ShowPanel() override { }
    void HidePanel() override { }
    bool PanelVisible() const override { return true; }
    void HideLoginPanel() override { }
    void SetStatusText(const QString &text) override { m_status = text; }
    void SetFileText(const QString &text) override { m_file = text; }
    QString StatusText() const override { return m_status; }
    QString FileText() const override { return m_file; }
    void SetProgress(int position, int) override { m_progress = position; }
    int Progress() const override { return m_progress; }
    void SetProgressText(const QString &text) override { m_progressText = text; }
    QString ProgressText() const override { return m_progressText; }
    void SetButtonCaption(TUpdateButton, const QString &) override { }
    QString ButtonCaption(TUpdateButton) const override { return {}; }
    void SetButtonDefault(TUpdateButton, int) override { }
    void EnableButton(TUpdateButton) override { }
    void DisableButton(TUpdateButton) override { }
    void ProcessMessages() override { QCoreApplication::processEvents(); }
    // Returns at once instead of waiting the given time, so a countdown adds nothing to the
    // measured run.
    void Countdown(TUpdateButton, const QString &, unsigned) override { ClearRequests(); }
    // An error goes to stderr and is remembered in m_failed, which nothing resets; ChildPictures
    // reads it through Failed() and turns it into a failing exit code.
    void ShowUpdateError(const QString &text) override
    {
        std::fprintf(stderr, "updatebench: %s\n", qPrintable(text));
        m_failed = true;
        ClearRequests();
    }
    bool Failed() const { return m_failed; }

private:
    QString m_status, m_file, m_progressText;
    int m_progress = 0;
    bool m_failed = false;
};

// Fills the string eight bytes at a time from a generator seeded with the given number, so the
// same size and seed give the same content in every run. A remainder of size modulo 8 stays zero:
// 19969 bytes get 2496 random words and one zero byte.
std::string RandomBytes(size_t size, uint64_t seed)
{
    std::string bytes(size, '\0');
    std::mt19937_64 random(seed);
    for (size_t i = 0; i + 8 <= size; i += 8) {
        const uint64_t v = random();
        std::memcpy(&bytes[i], &v, 8);
    }
    return bytes;
}

// Opens a session in two steps on one connector: a session check sent without an id, whose final
// URL carries the new id, then the login form posted under that id. The server must be running and
// the user "bench" added beforehand. Any failure gives an empty array, which main tests for.
QByteArray LogIn(TRefServerSandbox &sandbox)
{
    TServerConnector connector;
    const QByteArray base = QByteArray::fromStdString(sandbox.BaseUrl());
    const QByteArray reply
        = connector.GetText(RequestUrl(TServerRequest::SessionCheck, base, QByteArray()));
    // Read before PostForm, because the id has to come from the URL where the session check ended.
    const auto sid = SessionIdFromQuery(connector.FinalUrlQuery());
    if (!SessionCheckReplyOk(reply) || !sid)
        return {};
    TFormFields fields;
    AddLoginFields(fields, "bench", "bench");
    if (!connector.PostForm(RequestUrl(TServerRequest::Login, base, *sid), fields)
             .contains("LOGGEDIN"))
        return {};
    return *sid;
}

// Alternates the two sides (ours first in even rounds), prints each pair and the median ratio.
int Pair(int rounds, const std::function<void()> &reset, const std::function<double()> &ours,
         const std::function<double()> &theirs)
{
    // Callers pass at least one round, so the median is taken over a list that is not empty.
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        double a, b;
        // Reset runs before each side, not just once a round, so neither side finds files left by
        // the other or by the previous round. It runs outside ours() and theirs(), so its time is
        // in neither figure.
        reset();
        if (round % 2 == 0) {
            a = ours();
            reset();
            b = theirs();
        } else {
            b = theirs();
            reset();
            a = ours();
        }
        // Below 1 means ours was faster: 0.8 s against 1.0 s gives 0.800. Dividing within a round
        // compares two runs made close together, so slow drift of the machine weighs less.
        ratios.push_back(a / b);
        std::printf("round %d: ours %.4f s, theirs %.4f s, ratio %.3f\n", round + 1, a, b, a / b);
        std::fflush(stdout);
    }
    std::printf("median %.3f\n", Median(ratios));
    return 0;
}

// Deletes the whole folder and rebuilds it with an empty images folder and two small placeholder
// files, so every picture on the server is new to the next update.
void PrepareProgramFolder(const QString &folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + QStringLiteral("/images"));
    for (const char *name : {"libsqlite3.so", "database.sqb"}) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        file.open(QIODevice::WriteOnly);
        file.write("installed");
    }
}

// The child process of one "ours" run. Its arguments are the server URL, the session id and the
// program folder, in the order main passes them; the folder gets a trailing slash here.
int ChildPictures(const QStringList &args)
{
    TAppContext &app = AppContext();
    app.ServerUrl = args.at(0).toUtf8();
    app.SessionId = args.at(1).toUtf8();
    app.OnlineSession = true;
    app.InstallFolder = app.ProgramFolder = args.at(2) + QLatin1Char('/');
    TServerConnector connector;
    TQuietPanel panel;
    TDataUpdateHooks hooks;
    // The parent has already logged in and handed over the session id, so the session is simply
    // reported as present.
    hooks.EnsureSession = [](uint8_t) { return true; };
    hooks.UpdatesDisabled = true;
    const TDataUpdateResult result = DataUpdate(panel, connector, hooks);
    return result.end == TDataUpdateResult::Complete && !panel.Failed() ? 0 : 1;
}

// Takes the URL, the expected MD5 digest, the expected size in bytes and the target path, in that
// order. Success is judged by DownloadFile's result alone.
int ChildDownload(const QStringList &args)
{
    TServerConnector connector;
    TQuietPanel panel;
    const bool ok = DownloadFile(panel, connector, QStringLiteral("Downloading file."),
                                 QStringLiteral("database.sqb"), args.at(0).toUtf8(), args.at(1),
                                 args.at(2).toLongLong(), args.at(3));
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString self = QCoreApplication::applicationFilePath();
    // value(0) gives an empty string when there are no arguments, so such a call falls through to
    // the usage text.
    const QString mode = args.value(0);
    // The child modes return before the sandbox is made, so a child uses the parent's server
    // instead of setting up its own. The size counts the mode itself plus three arguments.
    if (mode == QStringLiteral("--child-pictures") && args.size() == 4)
        return ChildPictures(args.mid(1));
    if (mode == QStringLiteral("--child-download") && args.size() == 5)
        return ChildDownload(args.mid(1));

    TRefServerSandbox sandbox;
    sandbox.AddUser("bench", "bench");
    if (mode == QStringLiteral("pictures") && args.size() >= 4) {
        const QString &curl = args.at(1);
        const QString &work = args.at(2);
        // toInt gives 0 for text that is not a number, so a bad count still runs one round.
        const int rounds = std::max(1, args.at(3).toInt());
        const int count = args.size() > 4 ? args.at(4).toInt() : 2000;
        const int kb = args.size() > 5 ? args.at(5).toInt() : 20;
        // Five pictures go to a folder: 0 to 4 into images/1, and 1999 into images/400. Sizes
        // spread over 1024 values around the nominal one: for 20 KB, from 19968 to 20991 bytes.
        // The picture number is the seed, so contents differ.
        for (int i = 0; i < count; ++i)
            sandbox.WriteFile("images/" + std::to_string(1 + i / 5) + "/" + std::to_string(i)
                                  + ".jpg",
                              RandomBytes(size_t(kb) * 1024 - 512 + size_t(i % 1024), i));
        sandbox.Server().Start();
        const QByteArray sid = LogIn(sandbox);
        if (sid.isEmpty()) {
            std::fprintf(stderr, "updatebench: no session\n");
            return 1;
        }
        // The same requests for curl: both parameter requests, the list, every picture.
        AppContext().ServerUrl = QByteArray::fromStdString(sandbox.BaseUrl());
        // The URL builders below are called without a server or session, so both must be set in
        // the context before the first of them.
        AppContext().SessionId = sid;
        const QString curlOut = work + QStringLiteral("/curl");
        QFile config(work + QStringLiteral("/urls.txt"));
        config.open(QIODevice::WriteOnly);
        // The same bytes on the wire: the program's headers instead of curl's shorter ones (the
        // reference server reads a request head byte by byte, so every byte of it costs the
        // same on both sides).
        config.write("user-agent = \"Mozilla/3.0 (compatible; Indy Library)\"\n"
                     "header = \"Accept: text/plain, */*\"\n");
        int n = 0;
        // Writes one url line and its output line; curl matches outputs to URLs in order. The
        // count n ends at the pictures plus three, 2003 by default.
        const auto add = [&](const QByteArray &url, const QString &out) {
            config.write("url = \"" + url + "\"\noutput = \"" + out.toUtf8() + "\"\n");
            ++n;
        };
        add(RequestUrl(TServerRequest::LibParams), curlOut + QStringLiteral("/lib.txt"));
        add(RequestUrl(TServerRequest::DatabaseParams), curlOut + QStringLiteral("/db.txt"));
        add(RequestUrl(TServerRequest::PictureList), curlOut + QStringLiteral("/list.txt"));
        // Folder and name must follow the same formula as the files written above, or curl would
        // ask for pictures that do not exist.
        for (int i = 0; i < count; ++i) {
            const QByteArray folder = QByteArray::number(1 + i / 5);
            const QByteArray name = QByteArray::number(i) + ".jpg";
            add(PictureDownloadUrl(folder, name),
                curlOut + QStringLiteral("/images/") + QString::fromLatin1(folder)
                    + QLatin1Char('/') + QString::fromLatin1(name));
        }
        // Closing flushes the buffered text, which curl needs complete when it opens the file in
        // another process.
        config.close();
        const QString program = work + QStringLiteral("/program");
        std::printf("pictures: %d of about %d KB, %d requests a side\n", count, kb, n);
        return Pair(
            rounds,
            [&] {
                PrepareProgramFolder(program);
                QDir(curlOut).removeRecursively();
            },
            [&] {
                return RunProcess(self,
                                  {QStringLiteral("--child-pictures"),
                                   QString::fromUtf8(AppContext().ServerUrl),
                                   QString::fromUtf8(sid), program});
            },
            [&] {
                // With -f an HTTP error makes curl fail instead of saving the error page, and
                // --create-dirs rebuilds the output folders that reset removed.
                return RunProcess(curl,
                                  {QStringLiteral("-s"), QStringLiteral("-f"),
                                   QStringLiteral("--create-dirs"), QStringLiteral("-K"),
                                   config.fileName()});
            });
    }
    if (mode == QStringLiteral("database") && args.size() >= 5) {
        const QString &curl = args.at(1);
        const QString &md5sum = args.at(2);
        const QString &work = args.at(3);
        const int rounds = std::max(1, args.at(4).toInt());
        const int mib = args.size() > 5 ? args.at(5).toInt() : 100;
        // The cast comes first so that the product is computed in size_t; in int, 2048 MiB would
        // already overflow.
        sandbox.WriteFile("database.sqb", RandomBytes(size_t(mib) * 1024 * 1024, 42));
        // The digest is taken from the served file itself, before any round, so hashing it here is
        // not part of a measured time.
        const std::string digest = FileMd5Hex(sandbox.Root() + "/database.sqb");
        sandbox.Server().Start();
        const QByteArray sid = LogIn(sandbox);
        if (sid.isEmpty()) {
            std::fprintf(stderr, "updatebench: no session\n");
            return 1;
        }
        const QByteArray url = RequestUrl(TServerRequest::DatabaseDownload,
                                          QByteArray::fromStdString(sandbox.BaseUrl()), sid);
        const QString ours = work + QStringLiteral("/ours/database.sqb");
        const QString theirs = work + QStringLiteral("/theirs.sqb");
        // Made once, since reset removes only the two files and leaves this folder in place.
        QDir().mkpath(work + QStringLiteral("/ours"));
        std::printf("database: %d MiB with its MD5 digest\n", mib);
        return Pair(
            rounds,
            [&] {
                QFile::remove(ours);
                QFile::remove(theirs);
            },
            [&] {
                // The mode and four arguments make the five that main checks for. The size travels
                // as decimal text, 104857600 for the default 100 MiB.
                return RunProcess(self,
                                  {QStringLiteral("--child-download"), QString::fromLatin1(url),
                                   QString::fromStdString(digest),
                                   QString::number(qint64(mib) * 1024 * 1024), ours});
            },
            [&] {
                // The arguments after the script become $0 to $3: curl, md5sum, the output file
                // and the URL. Quoted parameters keep spaces in paths and an & in the URL from
                // being read as shell syntax. The && runs md5sum only after a successful download,
                // and one shell process spans both steps.
                return RunProcess(QStringLiteral("/bin/sh"),
                                  {QStringLiteral("-c"),
                                   QStringLiteral("\"$0\" -s -f -o \"$2\" \"$3\" && \"$1\" \"$2\""),
                                   curl, md5sum, theirs, QString::fromLatin1(url)});
            });
    }
    // Reached for an unknown mode or too few arguments; exit code 2 sets this apart from the 1 of
    // a failed login.
    std::fprintf(stderr,
                 "usage: updatebench pictures CURL WORKDIR ROUNDS [COUNT] [KB]\n"
                 "       updatebench database CURL MD5SUM WORKDIR ROUNDS [MIB]\n");
    return 2;
}
