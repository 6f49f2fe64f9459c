// TSearchScheduler: quiet period, lost requests, first search at once, failures, shutdown.
#include "search/SearchScheduler.h"
#include "catalog/Database.h"
#include "catalog/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>

using lookup::SearchCriteria;

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

namespace {

// Serves the user-interface thread's events (the scheduler's dispatches among them) until
// `done` holds or the time is up.
bool PumpUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = 10s)
{
    const auto end = TClock::now() + limit;
    while (!done()) {
        if (TClock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void PumpFor(std::chrono::milliseconds time)
{
    PumpUntil([] { return false; }, time);
}

// A real result query on a tiny catalogue, and a host that records what the scheduler did.
class Scheduler : public ::testing::Test
{
protected:
    static constexpr auto kQuiet = 250ms;

    void SetUp() override
    {
        ConfigureUserDB(db);
        db.database = dir.path() + QStringLiteral("/s.sqb");
        db.open();
        db.execSQL(QStringLiteral(
            "CREATE TABLE Vendor (Vendor_ID INTEGER PRIMARY KEY, Name TEXT);"
            "CREATE TABLE Part (Part_ID INTEGER PRIMARY KEY, Code TEXT, Name TEXT, EngName TEXT,"
            " Vendor INTEGER, LookupName TEXT, LookupDescription TEXT);"
            "CREATE TABLE OEMRelated (Part INTEGER, OEMList TEXT);"
            "CREATE TABLE TextCompat (Part INTEGER, Vendor INTEGER, [Group] INTEGER,"
            " SubGroup INTEGER, TextLink TEXT, Model INTEGER);"
            "INSERT INTO Vendor VALUES (1, 'V');"
            "INSERT INTO Part VALUES (7, 'C7', 'n', 'N7', 1, 'N', 'D');"
            "INSERT INTO OEMRelated VALUES (7, '1, 2');"
            "INSERT INTO TextCompat VALUES (7, 1, 1, NULL, 'car', NULL);"));
    }

    std::unique_ptr<TSearchScheduler> Make(std::chrono::milliseconds quiet = kQuiet)
    {
        TSearchHost host;
        host.SearchHold = &hold;
        host.Closing = [this] { return closing; };
        host.ShowBusy = [this] { Record("busy"); };
        host.ShowIdle = [this] { Record("idle"); };
        host.Criteria = [this] {
            Record("search");
            if (duringSearch)
                duringSearch();
            return criteria;
        };
        host.SearchEnded = [this] { Record("ended"); };
        host.LanguageColumnPrefix = [] { return QStringLiteral("Eng"); };
        host.ResultQuery = &detList;
        host.SearchOutcome = [this](const QString &problem) { outcomes.push_back(problem); };
        return std::make_unique<TSearchScheduler>(std::move(host), quiet);
    }

    void Record(const char *what)
    {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread())
            << what << " must run in the user-interface thread";
        events.push_back({what, TClock::now()});
    }
    int Count(const std::string &what) const
    {
        return int(std::count_if(events.begin(), events.end(),
                                 [&](const auto &e) { return e.first == what; }));
    }
    TClock::time_point When(const std::string &what) const
    {
        for (const auto &e : events) {
            if (e.first == what)
                return e.second;
        }
        return {};
    }
    // What the scheduler did, without the ends of the searches.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto &e : events)
            if (e.first != "ended")
                names.push_back(e.first);
        return names;
    }

    // Vendor 1's part gets 20,000 OEM rows and 20,000 text links that all read alike: its
    // statement walks 400 million joined rows for one distinct row, far longer than any test
    // may wait, so only an interrupt ends it soon. Vendor 2 has one quick part.
    void AddSlowVendorAndQuickVendor()
    {
        db.execSQL(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
            "INSERT INTO OEMRelated SELECT 7, '1, 2' FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
            "INSERT INTO TextCompat SELECT 7, 1, 1, NULL, 'car', NULL FROM n;"
            "INSERT INTO Vendor VALUES (2, 'W');"
            "INSERT INTO Part VALUES (8, 'C8', 'n', 'N8', 2, 'N', 'D');"
            "INSERT INTO OEMRelated VALUES (8, '3');"
            "INSERT INTO TextCompat VALUES (8, 2, 1, NULL, 'car', NULL);"));
    }

    QTemporaryDir dir;
    TDatabase db;
    TQuery detList {&db, QStringLiteral("ResultQuery")};
    std::atomic<int> hold {0};
    bool closing = false;
    std::function<void()> duringSearch;
    SearchCriteria criteria;
    std::vector<std::pair<std::string, TClock::time_point>> events;
    std::vector<QString> outcomes;
};

} // namespace

TEST_F(Scheduler, BurstOfRequestsGivesOneSearchAQuietPeriodAfterTheLast)
{
    auto scheduler = Make();
    TClock::time_point last;
    for (int i = 0; i < 5; ++i) {
        last = TClock::now();
        scheduler->Signal();
        PumpFor(kQuiet * 3 / 10);
    }
    ASSERT_TRUE(PumpUntil([&] { return Count("idle") == 1; }));
    EXPECT_EQ(Names(), (std::vector<std::string> {"busy", "search", "idle"}));
    EXPECT_GE(When("search") - last, kQuiet) << "every request starts the quiet period again";
    EXPECT_TRUE(detList.active());
    EXPECT_EQ(detList.recordCount(), 1);
    EXPECT_EQ(detList.fieldText(QStringLiteral("Name")), QStringLiteral("N7"));

    PumpFor(kQuiet * 2);
    EXPECT_EQ(Count("search"), 1) << "no second search without a new request";
}

TEST_F(Scheduler, RequestsAreLostWhileHeldOrClosing)
{
    auto scheduler = Make();
    hold = 2;
    scheduler->Signal();
    hold = 5;
    scheduler->Signal();
    hold = 0;
    closing = true;
    scheduler->Signal();
    PumpFor(kQuiet * 2);
    EXPECT_TRUE(events.empty());

    // A handler that holds at 1 while its fields fire requests, then asks itself: one search.
    closing = false;
    hold = 1;
    for (int i = 0; i < 3; ++i)
        scheduler->Signal();
    hold = 0;
    scheduler->Signal();
    ASSERT_TRUE(PumpUntil([&] { return Count("idle") == 1; }));
    PumpFor(kQuiet * 2);
    EXPECT_EQ(Count("search"), 1);
}

TEST_F(Scheduler, FirstSearchAfterStartUpRunsAtOnceAndLeavesHoldAtZero)
{
    const auto quiet = 5s; // long, so that a search that waited for it could not pass
    auto scheduler = Make(quiet);
    hold = -1;
    const auto asked = TClock::now();
    scheduler->Signal();
    ASSERT_TRUE(PumpUntil([&] { return Count("search") == 1 && hold == 0; }, 4s));
    EXPECT_LT(When("search") - asked, quiet);
    PumpFor(50ms);
    // Its rows arrive after the window is up, so it greys the panels while its statement runs.
    EXPECT_EQ(Names(), (std::vector<std::string> {"busy", "search", "idle"}));
    EXPECT_EQ(hold.load(), 0);

    scheduler->Signal(); // later searches go through the quiet period again
    ASSERT_TRUE(PumpUntil([&] { return Count("busy") == 2; }));
    EXPECT_EQ(Count("search"), 1);
}

TEST_F(Scheduler, RequestDuringTheBuildCausesNoSecondSearch)
{
    auto scheduler = Make();
    duringSearch = [&] {
        scheduler->Signal();
        scheduler->Signal();
    };
    scheduler->Signal();
    ASSERT_TRUE(PumpUntil([&] { return Count("idle") == 1; }));
    PumpFor(kQuiet * 3);
    EXPECT_EQ(Names(), (std::vector<std::string> {"busy", "search", "idle"}));
}

TEST_F(Scheduler, FailedSearchEndsTheCycleSilentlyAndTheNextOneRuns)
{
    auto scheduler = Make();
    duringSearch = [] { throw EDatabaseError(QStringLiteral("no such table: Part")); };
    scheduler->Signal();
    ASSERT_TRUE(PumpUntil([&] { return Count("search") == 1; }));
    PumpFor(kQuiet);
    EXPECT_EQ(Names(), (std::vector<std::string> {"busy", "search"})) << "the panels stay grey";
    EXPECT_FALSE(detList.active());

    duringSearch = nullptr;
    scheduler->Signal();
    ASSERT_TRUE(PumpUntil([&] { return Count("idle") == 1; }));
    EXPECT_EQ(Count("search"), 2);
    EXPECT_TRUE(detList.active());
}

TEST_F(Scheduler, OutcomeTellsWhatMadeASearchFailOnceAndThatTheNextOneRan)
{
    auto scheduler = Make();
    duringSearch = [] {
        throw EDatabaseError(QStringLiteral("database disk image is malformed\n\nSELECT 1;"));
    };
    scheduler->Signal();
    ASSERT_TRUE(PumpUntil([&] { return Count("search") == 1; }));
    PumpFor(kQuiet);
    EXPECT_EQ(outcomes, (std::vector<QString> {QStringLiteral("database disk image is malformed")}))
        << "SQLite's text, without the statement, once";

    duringSearch = nullptr;
    scheduler->Signal();
    ASSERT_TRUE(PumpUntil([&] { return Count("idle") == 1; }));
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_TRUE(outcomes.back().isEmpty());
}

TEST_F(Scheduler, DestructionEndsItWithoutASearchAndWithoutDeadlock)
{
    const auto quiet = 5s;
    {
        auto waiting = Make(quiet); // waits for a request
        PumpFor(20ms);
    }
    {
        auto inQuietPeriod = Make(quiet);
        inQuietPeriod->Signal();
        ASSERT_TRUE(PumpUntil([&] { return Count("busy") == 1; }));
        const auto start = TClock::now();
        inQuietPeriod.reset();
        EXPECT_LT(TClock::now() - start, quiet) << "the quiet period is not waited out";
    }
    for (int i = 0; i < 20; ++i) {
        // Destroyed while its worker may be blocked handing ShowBusy to this thread.
        auto justAsked = Make(quiet);
        justAsked->Signal();
    }
    {
        auto firstSearch = Make(quiet); // runs at once: destroyed while it may be dispatching
        hold = -1;
        firstSearch->Signal();
    }
    PumpFor(50ms);
    EXPECT_EQ(Count("search"), 0);
    EXPECT_EQ(Count("idle"), 0);
}

TEST_F(Scheduler, RequestDuringTheStatementInterruptsItAndTheLaterCriteriaAreShown)
{
    AddSlowVendorAndQuickVendor();
    auto scheduler = Make(50ms);
    criteria.VendorID = 1;
    scheduler->Signal();
    ASSERT_TRUE(PumpUntil([&] { return scheduler->StatementRunning(); }));
    criteria.VendorID = 2;
    scheduler->Signal();
    ASSERT_TRUE(PumpUntil([&] { return Count("idle") == 1; }))
        << "the slow statement was not interrupted";
    EXPECT_EQ(Count("search"), 2);
    EXPECT_EQ(Count("ended"), 1) << "the interrupted rows are never adopted";
    ASSERT_TRUE(detList.active());
    ASSERT_EQ(detList.recordCount(), 1);
    EXPECT_EQ(detList.fieldText(QStringLiteral("Code")), QStringLiteral("C8"));
    EXPECT_EQ(Names(), (std::vector<std::string> {"busy", "search", "busy", "search", "idle"}));

    // A cancel (the window closes its catalogue) drops the running statement's rows and waits
    // for the next request.
    criteria.VendorID = 1;
    scheduler->Signal();
    ASSERT_TRUE(PumpUntil([&] { return scheduler->StatementRunning(); }));
    scheduler->CancelSearch();
    ASSERT_TRUE(PumpUntil([&] { return !scheduler->StatementRunning(); }));
    PumpFor(100ms);
    EXPECT_EQ(Count("search"), 3);
    EXPECT_EQ(Count("ended"), 1);
    EXPECT_EQ(detList.fieldText(QStringLiteral("Code")), QStringLiteral("C8"));
    criteria.VendorID = 2;
    scheduler->Signal();
    ASSERT_TRUE(PumpUntil([&] { return Count("idle") == 2; }));
}

TEST_F(Scheduler, FailingStatementClosesTheListAndKeepsThePanelsGrey)
{
    auto scheduler = Make(50ms);
    scheduler->Signal();
    ASSERT_TRUE(PumpUntil([&] { return Count("idle") == 1; }));
    ASSERT_TRUE(detList.active());

    // The OEM search reads tables this catalogue does not have: the statement fails on the
    // worker's connection.
    criteria.OemText = "2108";
    scheduler->Signal();
    ASSERT_TRUE(PumpUntil([&] { return Count("ended") == 2; }));
    PumpFor(100ms);
    EXPECT_EQ(Names(), (std::vector<std::string> {"busy", "search", "idle", "busy", "search"}));
    EXPECT_FALSE(detList.active()) << "the failed search leaves the result list closed";

    criteria.OemText.clear();
    scheduler->Signal();
    ASSERT_TRUE(PumpUntil([&] { return Count("idle") == 2; }));
    EXPECT_TRUE(detList.active());
}

TEST_F(Scheduler, DestroyedDuringTheStatementEndsItWithoutAdoptingItsRows)
{
    AddSlowVendorAndQuickVendor();
    criteria.VendorID = 1;
    auto scheduler = Make(50ms);
    scheduler->Signal();
    ASSERT_TRUE(PumpUntil([&] { return scheduler->StatementRunning(); }));
    scheduler.reset(); // interrupts the statement and serves the dispatches while it waits
    PumpFor(50ms);
    EXPECT_EQ(Count("ended"), 0);
    EXPECT_EQ(Count("idle"), 0);
    EXPECT_FALSE(detList.active());
}

TEST_F(Scheduler, RequestWhileTheRowsAreOnTheirWayIsAnsweredByAnotherSearch)
{
    // Vendor 3's part reads 1,500 OEM rows against 1,500 text links: long enough to be seen
    // running, short enough to end by itself.
    db.execSQL(QStringLiteral(
        "INSERT INTO Vendor VALUES (3, 'X');"
        "INSERT INTO Part VALUES (9, 'C9', 'n', 'N9', 3, 'N', 'D');"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
        "INSERT INTO OEMRelated SELECT 9, '4' FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
        "INSERT INTO TextCompat SELECT 9, 3, 1, NULL, 'car', NULL FROM n;"));
    criteria.VendorID = 3;
    auto scheduler = Make(50ms);
    scheduler->Signal();
    ASSERT_TRUE(PumpUntil([&] { return scheduler->StatementRunning(); }));
    // No events served from here on: once the statement has ended, its rows wait for this
    // thread to adopt them.
    const auto end = TClock::now() + 30s;
    while (scheduler->StatementRunning() && TClock::now() < end)
        QThread::yieldCurrentThread();
    ASSERT_FALSE(scheduler->StatementRunning());
    ASSERT_EQ(Count("idle"), 0);
    criteria.VendorID = 1;
    scheduler->Signal(); // the user typed on: these rows are already stale
    ASSERT_TRUE(PumpUntil([&] { return Count("idle") == 2; }))
        << "the request made before the adoption was swallowed by it";
    EXPECT_EQ(Count("search"), 2);
    ASSERT_EQ(detList.recordCount(), 1);
    EXPECT_EQ(detList.fieldText(QStringLiteral("Code")), QStringLiteral("C7"));
}

namespace {

// What the result query went through while one search's rows streamed in.
struct TStreamLog
{
    explicit TStreamLog(TQuery &query)
    {
        QObject::connect(&query, &TQuery::afterOpen, &context, [this, &query] {
            opened.push_back({query.recordCount(), query.complete()});
        });
        QObject::connect(&query, &TQuery::beforeAppend, &context, [this](int first, int last) {
            appended.push_back({first, last});
        });
    }
    QObject context;
    std::vector<std::pair<int, bool>> opened; // rows and completeness at each opening
    std::vector<std::pair<int, int>> appended; // first and last row of each block
};

QStringList Codes(const TQuery &query)
{
    QStringList codes;
    const int code = query.fieldIndex(QStringLiteral("Code"));
    for (int row = 0; row < query.recordCount(); ++row)
        codes.append(query.text(row, code));
    return codes;
}

} // namespace

TEST_F(Scheduler, RowsOfOneSearchArriveInBlocksInTheirFinalOrder)
{
    // 1,000 parts of vendor 4 inserted out of code order.
    db.execSQL(QStringLiteral(
        "INSERT INTO Vendor VALUES (4, 'Y');"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
        "INSERT INTO Part SELECT 100 + i, printf('B%04d', (i * 7919) % 1000), 'n', 'N', 4, 'N', "
        "'D' FROM n;"
        "INSERT INTO OEMRelated SELECT Part_ID, '5' FROM Part WHERE Vendor = 4;"
        "INSERT INTO TextCompat SELECT Part_ID, 4, 1, NULL, 'car', NULL FROM Part "
        "WHERE Vendor = 4;"));
    TStreamLog log(detList);
    criteria.VendorID = 4;
    criteria.SortOrder = 1; // by code
    auto scheduler = Make(50ms);
    scheduler->Signal();
    ASSERT_TRUE(PumpUntil([&] { return Count("idle") == 1; }));

    // The first screenful opened the list, still waiting for rows; the rest came after it.
    ASSERT_EQ(log.opened.size(), 1U);
    EXPECT_EQ(log.opened[0], std::make_pair(int(TSearchScheduler::kFirstStreamRows), false));
    ASSERT_FALSE(log.appended.empty());
    int next = int(TSearchScheduler::kFirstStreamRows);
    for (const auto &[first, last] : log.appended) {
        EXPECT_EQ(first, next) << "blocks follow each other";
        EXPECT_GE(last, first);
        next = last + 1;
    }
    EXPECT_EQ(next, 1000);
    EXPECT_TRUE(detList.complete());
    EXPECT_EQ(Count("ended"), 1);
    EXPECT_EQ(detList.recNo(), 0) << "the current row stays the first one";
    const QStringList codes = Codes(detList);
    QStringList sorted = codes;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(codes, sorted) << "the rows are in the statement's order";
    EXPECT_EQ(codes.first(), QStringLiteral("B0000"));
    EXPECT_EQ(codes.last(), QStringLiteral("B0999"));
}

TEST_F(Scheduler, RequestMidStreamDropsTheRestAndTheNextSearchAloneIsShown)
{
    // With the code order from an index, vendor 1's 300 quick parts (before "C7") come at once
    // (the first screenful of them is shown); then the slow part holds the statement until it
    // is interrupted.
    AddSlowVendorAndQuickVendor();
    db.execSQL(QStringLiteral(
        "CREATE INDEX PartCode ON Part (Code);"
        "CREATE INDEX OemPart ON OEMRelated (Part);"
        "CREATE INDEX TextPart ON TextCompat (Part);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO Part SELECT 2000 + i, printf('A%03d', i), 'n', 'N', 1, 'N', 'D' FROM n;"
        "INSERT INTO OEMRelated SELECT Part_ID, '6' FROM Part WHERE Part_ID > 2000;"
        "INSERT INTO TextCompat SELECT Part_ID, 1, 1, NULL, 'car', NULL FROM Part "
        "WHERE Part_ID > 2000;"));
    TStreamLog log(detList);
    criteria.VendorID = 1;
    criteria.SortOrder = 1; // by code
    auto scheduler = Make(50ms);
    scheduler->Signal();
    ASSERT_TRUE(PumpUntil([&] { return detList.active() && detList.recordCount() >= 100; }))
        << "the quick rows were not shown while the statement ran";
    EXPECT_FALSE(detList.complete());
    EXPECT_TRUE(scheduler->StatementRunning());
    EXPECT_EQ(Count("ended"), 0);

    criteria.VendorID = 2;
    scheduler->Signal();
    ASSERT_TRUE(PumpUntil([&] { return Count("idle") == 1; }));
    PumpFor(200ms);
    EXPECT_EQ(Codes(detList), QStringList {QStringLiteral("C8")});
    EXPECT_TRUE(detList.complete());
    EXPECT_EQ(Count("ended"), 1) << "the interrupted search never ends as a search";
    ASSERT_EQ(log.opened.size(), 2U);
    EXPECT_EQ(log.opened[1], std::make_pair(1, true));
}

TEST_F(Scheduler, FailureMidStreamClosesTheList)
{
    // Parts whose rows fill a page each, in code order: damaging the pages of the later ones
    // makes the statement fail after its first rows were shown.
    db.execSQL(QStringLiteral(
        "INSERT INTO Vendor VALUES (5, 'Z');"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
        "INSERT INTO Part SELECT 3000 + i, printf('D%04d', i), 'n', printf('%03000d', i), 5, "
        "'N', 'D' FROM n;"
        "CREATE INDEX PartCode ON Part (Code);"
        "INSERT INTO OEMRelated SELECT Part_ID, '7' FROM Part WHERE Vendor = 5;"
        "INSERT INTO TextCompat SELECT Part_ID, 5, 1, NULL, 'car', NULL FROM Part "
        "WHERE Vendor = 5;"));
    db.execSQL(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    {
        QFile file(db.absolutePath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 page = 4096;
        const qint64 pages = file.size() / page;
        // The pages from 60% to 70% of the file: Part rows of the second half.
        for (qint64 p = pages * 6 / 10; p < pages * 7 / 10; ++p) {
            file.seek(p * page);
            file.write(QByteArray(int(page), '\x5A'));
        }
    }
    TStreamLog log(detList);
    criteria.VendorID = 5;
    criteria.SortOrder = 1; // by code
    auto scheduler = Make(50ms);
    scheduler->Signal();
    ASSERT_TRUE(PumpUntil([&] { return Count("ended") == 1; }));
    PumpFor(100ms);
    ASSERT_FALSE(log.opened.empty()) << "the first rows were shown before the failure";
    EXPECT_FALSE(log.opened[0].second);
    EXPECT_FALSE(detList.active()) << "the failed search leaves the result list closed";
    EXPECT_EQ(Count("idle"), 0) << "the panels stay grey";
    ASSERT_FALSE(outcomes.empty());
    EXPECT_FALSE(outcomes.back().isEmpty()) << "the failure is told";
}

TEST_F(Scheduler, HeldRowsWaitUntilTheHoldEnds)
{
    auto scheduler = Make(50ms);
    std::optional<TSearchScheduler::TRowsHold> held;
    held.emplace(scheduler.get());
    scheduler->Signal();
    PumpFor(400ms);
    EXPECT_FALSE(detList.active()) << "the list changed while it was held";
    held.reset();
    ASSERT_TRUE(PumpUntil([&] { return Count("idle") == 1; }));
    EXPECT_EQ(Codes(detList), QStringList {QStringLiteral("C7")});
}
