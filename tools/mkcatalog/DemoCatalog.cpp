// generateCatalog: the demo catalogue; TDemoGenerator draws cars, parts, OEM numbers and
// pictures from the DemoData tables with one seed and fills a TCatalogBuilder.
#include "mkcatalog/DemoCatalog.h"

#include "core/OemHasher.h"
#include "mkcatalog/CatalogBuilder.h"
#include "mkcatalog/DemoData.h"
#include "mkcatalog/DemoPictures.h"
#include "mkcatalog/DemoRandom.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace {

// Throws ECatalogBuildException and never returns, so callers go straight on without an else.
// Thrown inside a RunParallel worker it is caught there and rethrown on the calling thread.
[[noreturn]] void Fail(const QString &message)
{
    throw ECatalogBuildException(message);
}

// The year stored as the end of release of a car still built: later than any current year, so
// the release period reads "15-" and every period condition can match it.
constexpr int OngoingEndYear = 2099;

// Cuts a list such as "a;b;c" at the semicolons. Empty pieces are dropped, so a trailing semicolon
// does not create a nameless engine or gearbox.
QStringList SplitNames(const char *list)
{
    return QString::fromUtf8(list).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// Fills up with zeros on the left and never cuts: 7 at width 3 gives "007", while 1234 at width 3
// stays "1234".
QString Padded(qint64 number, int width)
{
    return QString::number(number).rightJustified(width, QLatin1Char('0'));
}

// A dimension as a person writes it: no trailing zeros, a comma in Russian texts.
QString Dimension(double value, bool russian)
{
    // Two fixed decimals guarantee a point in the text, which stops the loop below from eating
    // zeros of the whole part: 100 becomes "100.00", then "100.", then "100".
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (russian)
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

// Rounds to one decimal, halves away from zero: 48.25 gives 48.3. Sums of multiples of 0.1 lose
// their binary residue this way before they are stored and printed.
double Tenths(double value)
{
    return std::round(value * 10.0) / 10.0;
}

// For these kinds addPart picks one engine of the primary body, takes the other cars from the
// bodies of the make with that engine, and writes the engine into each car row.
bool IsEngineBound(EPartKind kind)
{
    switch (kind) {
    case EPartKind::Piston:
    case EPartKind::PistonRings:
    case EPartKind::OilFilter:
    case EPartKind::SparkPlug:
    case EPartKind::IgnitionCoil:
    case EPartKind::IgnitionLeads:
        return true;
    default:
        return false;
    }
}

// These kinds may also get a row without any car and a generic text link. The set differs from the
// engine-bound one: a cabin filter is only here, a piston only there.
bool IsUniversalKind(EPartKind kind)
{
    return kind == EPartKind::OilFilter || kind == EPartKind::SparkPlug
        || kind == EPartKind::IgnitionLeads || kind == EPartKind::CabinFilter;
}

// The table length is taken from the array, so a colour can be added without touching the index,
// though that changes which colour a given hash picks.
unsigned ModelColour(std::uint64_t h)
{
    static const unsigned colours[] = {0xC62828, 0x1565C0, 0xECEFF1, 0x212121, 0x9E9E9E,
                                       0x2E7D32, 0xF9A825, 0x6D4C41, 0x00838F, 0x4527A0};
    return colours[h % (sizeof colours / sizeof colours[0])];
}

// One body of one model with the IDs the builder gave out. Its position in m_bodies is its
// identity: the OEM pools, the dimensions and the make's lists all refer to a body by that index,
// so m_bodies must not be reordered.
struct TBodyInfo
{
    int mark = 0; // index into the marks
    int model = 0; // index into the models
    const TDemoBody *def = nullptr;
    int bodyId = 0;
    QStringList engineNames;
    // Runs parallel to engineNames: the position of a name there is the position of its ID here.
    std::vector<int> engineIds;
    std::vector<int> transmissionIds;
    int begin = 0;
    int end = 0; // OngoingEndYear when still built
    // Zero when the body was built too briefly to be split; addPart then keeps the whole period.
    int split = 0; // year of the face-lift, splitting the period in two
    EOemStyle oemStyle = EOemStyle::Vaz;
    QString textLink; // multi-line description of this body
};

struct TModelInfo
{
    int mark = 0;
    int id = 0;
    QString name;
    QString ruBrand; // the make as part names and text links write it
    QString enBrand;
    std::vector<int> bodies;
    QString periodLink;
    QString bodiesLink;
};

struct TMarkInfo
{
    const TDemoMark *def = nullptr;
    int id = 0;
    std::vector<int> models;
    std::vector<int> bodies;
    // Engine name to indexes into m_bodies, for the bodies of this make only. It supplies the
    // further cars of engine-bound parts.
    QHash<QString, std::vector<int>> bodiesByEngine;
};

// One number of a pool as a catalogue would print it. The word index stays -1 until addOems has
// normalised the text, and entries with the same normalised text share one index.
struct TOemEntry
{
    QString typed;
    int word = -1; // index into the distinct normalised words
};

// The slice [first, first + count) of m_partOemRefs that belongs to one part; a count of zero
// means a part without OEM numbers.
struct TPartOems
{
    std::uint32_t first = 0; // into the flat list of pool indexes
    std::uint16_t count = 0;
};

// Collected while the rows are written and drawn only at the end, when drawPictures hands all
// pictures to the worker threads together.
struct TModelPictureJob
{
    int modelId;
    QString file;
    TModelPicture picture;
};

struct TPartPictureJob
{
    int partId;
    QString photo; // file names, empty when none
    QString scheme;
    TPartPicture picture;
};

// Runs work(i) for i in [0, count) on a few threads; the first error is rethrown.
template<typename F> void RunParallel(std::size_t count, F work)
{
    // hardware_concurrency() may return 0 when the number is unknown, so at least one thread is
    // forced; the upper bound is 16.
    const unsigned threads = std::max(1u, std::min(std::thread::hardware_concurrency(), 16u));
    std::atomic<std::size_t> next {0};
    std::exception_ptr failure;
    std::mutex failureLock;
    std::vector<std::thread> pool;
    auto run = [&] {
        try {
            // The atomic increment hands each index to exactly one thread, so work(i) needs no
            // lock as long as it writes only what belongs to i.
            for (std::size_t i = next++; i < count; i = next++)
                work(i);
        } catch (...) {
            std::lock_guard lock(failureLock);
            if (!failure)
                failure = std::current_exception();
            // Moves the counter to the end, so the other threads stop at their next fetch. Items
            // already running are still finished.
            next = count;
        }
    };
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(run);
    // Every thread is joined before the error is rethrown, because the threads use the counter,
    // the lock and the callback of this stack frame.
    for (std::thread &t : pool)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

// Fills the builder in one pass. Chance comes from two sources: m_random is a sequence, so an
// added, removed or moved draw changes what is drawn after it, while mix() is a function of its
// keys and gives a car the same sizes and OEM numbers whichever part asks. The same seed and
// options therefore need the same order of steps.
class TDemoGenerator
{
public:
    // The pool holds one OEM number per 25000 parts within the limits 3 and 40: 50000 parts give
    // 3, 100000 give 4, and from a million on it stays at 40.
    TDemoGenerator(TCatalogBuilder &builder, const TDemoOptions &options, const QString &folder)
        : m_builder(builder)
        , m_options(options)
        , m_folder(folder)
        , m_random(options.seed)
    {
        // More parts share the same cars; give each car and category more OEM numbers then.
        m_poolSize = int(std::clamp<qint64>(options.parts / 25000, 3, 40));
    }

    TDemoStats run();

private:
    void stage(const QString &what, QElapsedTimer &timer);
    void addFixedTables();
    void addCars();
    void addAccuracies();
    void addParts();
    void addPart(int partId);
    void addOems();
    void addRelations();
    void drawPictures();

    // Takes only the seed and the keys and draws nothing from m_random, so a call can be added
    // without shifting the sequence. Callers use different key offsets to get unrelated values for
    // the same object.
    std::uint64_t mix(std::uint64_t a, std::uint64_t b = 0) const
    {
        return TDemoRandom::Mix(m_options.seed, a, b);
    }
    int poolFor(int body, int subGroup);
    QString makeOem(const TBodyInfo &body, const TDemoSubGroup &sg, int index) const;
    QString nextCode(int vendor, int subGroup);

    // Held by reference and not owned; the builder has to outlive the generator.
    TCatalogBuilder &m_builder;
    TDemoOptions m_options;
    QString m_folder;
    TDemoRandom m_random;
    TDemoStats m_stats;

    std::vector<TMarkInfo> m_marks;
    std::vector<TModelInfo> m_models;
    std::vector<TBodyInfo> m_bodies;
    // Both numbers are IDs from the builder, unlike the indexes in most other fields. An engine
    // name listed by two producers keeps the later one, since insert replaces.
    QHash<QString, std::pair<int, int>> m_producerEngines; // engine name -> (mark, engine ID)
    std::vector<int> m_vendorIds, m_groupIds, m_subGroupIds;
    std::vector<int> m_markWeights;
    std::vector<int> m_offerWeights;

    int m_poolSize = 3;
    // The key is body index times 64 plus category index; the value is the start of a run of
    // m_poolSize neighbouring entries in m_oemEntries.
    std::unordered_map<std::uint32_t, std::uint32_t> m_pools; // (body, category) -> first entry
    std::vector<TOemEntry> m_oemEntries;
    std::vector<std::uint32_t> m_partOemRefs;
    // Entry p belongs to part p + 1, so addPart has to append exactly one entry for each part,
    // also for a part without numbers.
    std::vector<TPartOems> m_partOems;

    // The last number given out for each key of nextCode.
    std::unordered_map<int, qint64> m_codeCounters;
    // The model is an index into m_models, while part, vendor and group are the IDs written to the
    // database. addRelations compares them with the boots on the same terms.
    struct TCvJoint
    {
        int part, model, vendor, group;
    };
    struct TBoot
    {
        int vendor = 0;
        TPartCompatRow row; // its car, for the row in the joint's group
    };
    std::vector<TCvJoint> m_cvJoints;
    QHash<int, std::vector<int>> m_bootsByModel; // model -> parts
    QHash<int, TBoot> m_boots; // part -> its vendor and car

    std::vector<TModelPictureJob> m_modelPictures;
    std::vector<TPartPictureJob> m_partPictures;
};

// The timer restarts even when nobody listens to the progress, so that each stage is measured on
// its own.
void TDemoGenerator::stage(const QString &what, QElapsedTimer &timer)
{
    if (m_options.progress)
        m_options.progress(
            QStringLiteral("%1 in %2 s").arg(what).arg(timer.elapsed() / 1000.0, 0, 'f', 1));
    timer.restart();
}

// The order is binding. Parts refer to the indexes and IDs that the fixed tables and cars leave
// behind, the OEM step needs the numbers picked by all parts, and the relations still add car
// rows, so both come before finish(). The pictures use only the collected jobs and come last.
TDemoStats TDemoGenerator::run()
{
    QElapsedTimer timer;
    timer.start();
    addFixedTables();
    addCars();
    addAccuracies();
    stage(QStringLiteral("vendors, groups and %1 car models").arg(m_models.size()), timer);
    addParts();
    stage(QStringLiteral("%1 parts with %2 car and %3 text links")
              .arg(m_stats.parts)
              .arg(m_stats.partCompat)
              .arg(m_stats.textCompat),
          timer);
    addOems();
    addRelations();
    stage(QStringLiteral("%1 OEM numbers on %2 part rows")
              .arg(m_stats.oemNumbers)
              .arg(m_stats.oemParts),
          timer);
    m_builder.finish();
    stage(QStringLiteral("indexes and statistics"), timer);
    drawPictures();
    stage(QStringLiteral("%1 pictures").arg(m_stats.pictures), timer);
    return m_stats;
}

// IDs are appended in the order of the DemoData tables, so m_vendorIds[i] belongs to
// DemoVendors()[i], and likewise for groups and categories. The offers refer to vendors and groups
// by index and therefore follow both.
void TDemoGenerator::addFixedTables()
{
    for (const TDemoVendor &vendor : DemoVendors())
        m_vendorIds.push_back(m_builder.addVendor(QString::fromUtf8(vendor.name)));
    for (const TDemoGroup &group : DemoGroups()) {
        // A negative special value stands for none and is stored as null; zero is passed on as a
        // real value.
        m_groupIds.push_back(m_builder.addGroup(
            QString::fromUtf8(group.name),
            group.special < 0 ? std::nullopt : std::optional<int>(group.special)));
    }
    for (const TDemoOffer &offer : DemoOffers())
        m_builder.addVG(m_vendorIds[offer.vendor], m_groupIds[offer.group], offer.compatType);
    for (const TDemoSubGroup &sg : DemoSubGroups()) {
        m_subGroupIds.push_back(
            m_builder.addSubGroup(QString::fromUtf8(sg.name), QString::fromUtf8(sg.engName),
                                  sg.special < 0 ? std::nullopt : std::optional<int>(sg.special)));
    }
}

// Walks make, model and body, writes their rows and keeps the indexes and IDs that addPart draws
// from. Each make of DemoMarks() yields one entry of m_marks in the same order, which addPart
// relies on.
void TDemoGenerator::addCars()
{
    for (const TDemoMark &def : DemoMarks()) {
        TMarkInfo mark;
        mark.def = &def;
        mark.id = m_builder.addMark(QString::fromUtf8(def.name), def.bodyBased, def.producer);
        const int markIndex = int(m_marks.size());
        m_markWeights.push_back(def.marketWeight);

        // Declared per make: a body, engine or gearbox name that several models of a make share
        // gets one row, while the same name under another make gets a row of its own.
        QHash<QString, int> bodyIds, engineIds, transmissionIds;
        for (const TDemoModel &modelDef : def.models) {
            TModelInfo model;
            model.mark = markIndex;
            model.name = QString::fromUtf8(modelDef.name);
            // A model may carry its own brand, which then replaces the name of the make in the
            // texts of both languages.
            model.ruBrand = QString::fromUtf8(modelDef.brand ? modelDef.brand : def.ruName);
            model.enBrand = QString::fromUtf8(modelDef.brand ? modelDef.brand : def.enName);
            const int modelIndex = int(m_models.size());
            // The ID is fixed before addModel is called because the picture file is named after it
            // and that name goes into the model's row.
            const int modelId = modelIndex + 1;
            // Most models have a picture; a few do not, as in a real catalogue.
            std::optional<QString> photo;
            // Nine models in ten get a picture. The choice is hashed and not drawn, so turning
            // model pictures on or off does not change the random sequence of the parts.
            if (m_options.modelPictures && mix(1000 + modelIndex) % 10 != 0) {
                const QString file = QString::number(modelId) + QStringLiteral(".jpg");
                photo = QuotedPictureName(file);
                m_modelPictures.push_back(
                    {modelId,
                     file,
                     {modelDef.bodies.front().style, QString::fromUtf8(def.enName), model.name,
                      ModelColour(mix(2000 + modelIndex))}});
            }
            model.id = m_builder.addModel(mark.id, model.name, photo, modelId);

            // Start values for the minimum and maximum over the bodies. An end of -1 later means
            // that some body is still built.
            int modelBegin = 9999, modelEnd = 0;
            QStringList bodyNames;
            for (const TDemoBody &bodyDef : modelDef.bodies) {
                TBodyInfo body;
                body.mark = markIndex;
                body.model = modelIndex;
                body.def = &bodyDef;
                const QString bodyName = QString::fromUtf8(bodyDef.name);
                bodyNames << bodyName;
                if (!bodyIds.contains(bodyName))
                    bodyIds.insert(bodyName, m_builder.addBody(mark.id, bodyName));
                body.bodyId = bodyIds.value(bodyName);
                m_builder.addModelBody(model.id, body.bodyId);
                body.engineNames = SplitNames(bodyDef.engines);
                for (const QString &engine : std::as_const(body.engineNames)) {
                    if (!engineIds.contains(engine))
                        engineIds.insert(engine, m_builder.addEngine(mark.id, engine));
                    body.engineIds.push_back(engineIds.value(engine));
                    m_builder.addEngineModelBody(engineIds.value(engine), model.id, body.bodyId);
                }
                for (const QString &gearbox : SplitNames(bodyDef.transmissions)) {
                    if (!transmissionIds.contains(gearbox))
                        transmissionIds.insert(gearbox,
                                               m_builder.addTransmission(mark.id, gearbox));
                    body.transmissionIds.push_back(transmissionIds.value(gearbox));
                }
                body.begin = bodyDef.begin;
                body.end = bodyDef.end > 0 ? bodyDef.end : OngoingEndYear;
                // An ongoing body has no last year, so 2024 stands in when the face-lift year is
                // worked out; the stored end remains OngoingEndYear.
                const int lastYear = bodyDef.end > 0 ? bodyDef.end : 2024;
                // Only a run of six years or more is split. 2000 to 2010 gives 2005, 2003 to 2008
                // gives 0, and a body built since 2015 gives 2015 + 9 / 2 = 2019.
                body.split = lastYear - bodyDef.begin >= 6
                    ? bodyDef.begin + (lastYear - bodyDef.begin) / 2
                    : 0;
                // The style Mark on a body means that it follows the style of its make; any other
                // value overrides it.
                body.oemStyle
                    = bodyDef.oemStyle == EOemStyle::Mark ? def.oemStyle : bodyDef.oemStyle;
                // The first line carries the car and its years, the second the engines. A body
                // still built leaves the end empty, as in "2015-".
                body.textLink = QStringLiteral("%1 %2 %3 %4-%5\n%6")
                                    .arg(model.ruBrand, model.name, bodyName)
                                    .arg(bodyDef.begin)
                                    .arg(bodyDef.end > 0 ? QString::number(bodyDef.end) : QString())
                                    .arg(body.engineNames.join(QStringLiteral(", ")));
                modelBegin = std::min(modelBegin, bodyDef.begin);
                // Once -1 is reached it stays: bodies ending in 2005, 0 and 2012 give 2005, -1 and
                // -1, so the period link is left open at the end.
                modelEnd
                    = bodyDef.end == 0 || modelEnd == -1 ? -1 : std::max(modelEnd, bodyDef.end);
                // The position the body is about to take in m_bodies. It is recorded with the
                // model, the make and the engines first, since the move below empties the body's
                // name list.
                const int bodyIndex = int(m_bodies.size());
                model.bodies.push_back(bodyIndex);
                mark.bodies.push_back(bodyIndex);
                for (const QString &engine : std::as_const(body.engineNames))
                    mark.bodiesByEngine[engine].push_back(bodyIndex);
                m_bodies.push_back(std::move(body));
            }
            const QString &ru = model.ruBrand;
            model.periodLink = QStringLiteral("%1 %2 (%3-%4)")
                                   .arg(ru, model.name)
                                   .arg(modelBegin)
                                   .arg(modelEnd > 0 ? QString::number(modelEnd) : QString());
            // With a single body there is nothing to list, so the period link is used again; it
            // has to be set before this line.
            model.bodiesLink = bodyNames.size() > 1
                ? QStringLiteral("%1 %2: %3").arg(ru, model.name, bodyNames.join(u", "))
                : model.periodLink;
            mark.models.push_back(modelIndex);
            m_models.push_back(std::move(model));
        }
        // The producer's engines are filed under the make without being tied to a model or body.
        // addPart looks them up by name to write the engine maker's own row.
        if (def.producerEngines) {
            for (const QString &engine : SplitNames(def.producerEngines))
                m_producerEngines.insert(engine, {mark.id, m_builder.addEngine(mark.id, engine)});
        }
        m_marks.push_back(std::move(mark));
    }
}

void TDemoGenerator::addAccuracies()
{
    // CV joints: the tooth counts are exact; types 2 to 4 allow a tooth either way (the halves
    // round to the even neighbour when the search applies them).
    m_builder.addJointAccuracy(0, {0, 0}, {0.3, 0.3}, {0, 0});
    m_builder.addJointAccuracy(1, {0, 0}, {0.5, 0.5}, {0, 0});
    m_builder.addJointAccuracy(2, {1.5, 0.5}, {0, 0}, {1.5, 0.5});
    m_builder.addJointAccuracy(3, {1, 1}, {0, 0}, {1, 1});
    m_builder.addJointAccuracy(4, {1, 0}, {0, 0}, {1, 0});
    // These types match the ones addPart assigns: 245 to 248 for arm bushes, 249 and 250 for
    // stabiliser bushes, 251 and 252 for beam bushes. From 249 on the looser value 0.5 applies
    // instead of 0.2. A new type needs a row here as well.
    for (int type = 245; type <= 252; ++type) {
        const double loose = type >= 249 ? 0.5 : 0.2;
        m_builder.addArmBushAccuracy(type, {0.1, 0.1}, {loose, loose}, {0.5, 0.5},
                                     {loose * 2, loose});
    }
    m_builder.addBearingAccuracy(222, {0.05, 0.05}, {0.1, 0.1}, {0.2, 0.1}, {0.5, 0.5});
    m_builder.addBearingAccuracy(223, {0.05, 0.05}, {0.05, 0.05}, {0.1, 0.1}, {0, 0});
    m_builder.addPistonCylinderAccuracy({0.05, 0.05}, {0.02, 0.02}, {0.1, 0.1}, {0.3, 0.2},
                                        {0.05, 0.05});
    m_builder.addBrakePadAccuracy({1.0, 1.0}, {0.5, 0.5}, {0.3, 0.5});
}

// Builds the next article code of a vendor from a running counter. The counter grows by at least
// one per call, so a vendor's codes rise and do not repeat within one counter.
QString TDemoGenerator::nextCode(int vendor, int subGroup)
{
    const TDemoVendor &def = DemoVendors()[vendor];
    const bool perCategory = vendor == 0; // the maker numbers its parts by category
    // Category indexes have to stay below 100, or the counters of the first vendor would run into
    // those of the next.
    const int key = vendor * 100 + (perCategory ? subGroup : 0);
    auto it = m_codeCounters.find(key);
    if (it == m_codeCounters.end()) {
        // For the other vendors counting begins near the smallest number with codeWidth digits,
        // such as 100000 for a width of 6, so no leading zeros appear.
        const qint64 start = perCategory ? 100 : qint64(std::pow(10.0, def.codeWidth - 1));
        it = m_codeCounters.emplace(key, start + m_random.range(0, 40)).first;
    }
    it->second += 1 + m_random.range(0, 2);
    const QString number = Padded(it->second, def.codeWidth);
    const QString prefix = QString::fromUtf8(def.codePrefix);
    // The category is written from one upwards in two digits: index 4 puts "05-" before the
    // number.
    if (perCategory)
        return prefix + Padded(subGroup + 1, 2) + QLatin1Char('-') + number;
    // The last three digits form the second group: 1234567 becomes "1234.567".
    if (vendor == 3) // Stanor writes its numbers in two groups
        return prefix + number.left(number.size() - 3) + QLatin1Char('.') + number.right(3);
    return prefix + number;
}

// Composes a number in the style of the car's maker from the body's code, the category's group and
// digits cut from one hash. The same body, category and index give the same number, which is how
// parts of different vendors come to share it.
QString TDemoGenerator::makeOem(const TBodyInfo &body, const TDemoSubGroup &sg, int index) const
{
    // The indexes are worked out from the addresses, so body must be an element of m_bodies and sg
    // one of DemoSubGroups(); a copy would give a meaningless key. The factor 64 keeps keys apart
    // only while there are at most 64 categories.
    const std::uint64_t h = mix(std::uint64_t(&body - m_bodies.data()) * 64
                                    + std::uint64_t(&sg - DemoSubGroups().data()),
                                std::uint64_t(index) + 1);
    QString code = QString::fromUtf8(body.def->oemCode);
    // Takes the value modulo a power of ten and pads it: 5042 with a count of 3 gives "042".
    const auto digits = [](std::uint64_t value, int count) {
        return Padded(qint64(value % std::uint64_t(std::pow(10.0, count))), count);
    };
    // The alphabet without I, O and Q; its 23 letters are the divisor in the line below, and both
    // must change together.
    static const char *const letters = "ABCDEFGHJKLMNPRSTUVWXYZ";
    const auto letter = [&](std::uint64_t value) { return QLatin1Char(letters[value % 23]); };

    // Each style reads its digits and letters at different shifts of the hash, so that the pieces
    // of a number vary separately.
    switch (body.oemStyle) {
    case EOemStyle::Mark:
    case EOemStyle::Vaz: {
        QString oem = code + QLatin1Char('-') + QLatin1String(sg.vazUnit) + digits(h >> 4, 3);
        if ((h >> 20) % 100 < 15) {
            static const char *const suffixes[] = {"-10", "-01", "-20", "-03"};
            oem += QLatin1String(suffixes[(h >> 28) % 4]);
        }
        return oem;
    }
    case EOemStyle::Hyundai: {
        // "49500-2D010": group, model code, then a variant letter or digit and two digits.
        static const char variants[] = "000012ABCDE";
        // The variant string above repeats 0, so four numbers in eleven get it. The divisors 11
        // and 7 below are the lengths of the two tables.
        static const char *const ends[] = {"00", "10", "20", "50", "01", "11", "60"};
        return QLatin1String(sg.hyundaiGroup) + QLatin1Char('-') + code
            + QLatin1Char(variants[(h >> 8) % 11]) + QLatin1String(ends[(h >> 16) % 7]);
    }
    case EOemStyle::Toyota:
        return QLatin1String(sg.toyotaGroup) + QLatin1Char('-') + code + digits(h >> 4, 3);
    case EOemStyle::Vag: {
        QString oem = code + QLatin1Char(' ') + QLatin1String(sg.vagGroup).left(3)
            + QLatin1Char(' ') + digits(h >> 4, 3);
        const int suffix = int((h >> 24) % 10);
        // Half of the numbers get a letter at the end: the values 0 to 2 add one letter, 3 and 4
        // add two, and 5 to 9 add none.
        if (suffix < 5) {
            oem += QLatin1Char(' ');
            oem += letter(h >> 32);
            if (suffix >= 3)
                oem += letter(h >> 40);
        }
        return oem;
    }
    case EOemStyle::Ford:
        return code + QLatin1Char('-') + QLatin1String(sg.fordBase) + QLatin1Char('-')
            + QString(QLatin1Char("ABC"[(h >> 8) % 3])) + letter(h >> 16);
    case EOemStyle::Renault: {
        static const char *const prefixes[] = {"7701", "8200", "6001", "8201"};
        const QString a = QLatin1String(prefixes[(h >> 4) % 4]);
        const QString b = digits(h >> 8, 3);
        const QString c = digits(h >> 20, 3);
        // Renault numbers appear both grouped and run together.
        return (h >> 40) % 10 < 7 ? a + QLatin1Char(' ') + b + QLatin1Char(' ') + c : a + b + c;
    }
    case EOemStyle::Gm:
        return code + digits(h >> 4, 6);
    }
    return code;
}

// Returns the first index of the pool for a car and category and creates its m_poolSize entries on
// first use. They lie side by side, so callers reach entry i as first + i. Callers keep indexes
// and not references, because a later pool can move the vector's storage.
int TDemoGenerator::poolFor(int body, int subGroup)
{
    const std::uint32_t key = std::uint32_t(body) * 64 + std::uint32_t(subGroup);
    const auto it = m_pools.find(key);
    if (it != m_pools.end())
        return int(it->second);
    const std::uint32_t first = std::uint32_t(m_oemEntries.size());
    for (int i = 0; i < m_poolSize; ++i)
        m_oemEntries.push_back({makeOem(m_bodies[body], DemoSubGroups()[subGroup], i), -1});
    m_pools.emplace(key, first);
    return int(first);
}

void TDemoGenerator::addParts()
{
    for (const TDemoOffer &offer : DemoOffers())
        m_offerWeights.push_back(offer.weight);
    m_partOems.reserve(std::size_t(m_options.parts));
    // Part IDs run from 1 without gaps; addOems recovers the ID from the position in m_partOems.
    for (qint64 i = 0; i < m_options.parts; ++i)
        addPart(int(i + 1));
}

// Makes one part from start to end: offer, category and cars first, then car rows, text links,
// names, sizes, picture jobs and OEM references. The draws and the rows depend on this order, and
// the names and the dimensions have to be ready before the part's own row is written.
void TDemoGenerator::addPart(int partId)
{
    TDemoRandom &rnd = m_random;
    // Vendor and group are drawn together as one offer, so a vendor appears only in groups it is
    // listed for.
    const TDemoOffer &offer = DemoOffers()[rnd.weighted(m_offerWeights)];
    const TDemoGroup &group = DemoGroups()[offer.group];
    const int sgIndex = group.subGroups[rnd.below(group.subGroups.size())];
    const TDemoSubGroup &sg = DemoSubGroups()[sgIndex];
    const EPartKind kind = sg.kind;
    const int vendorId = m_vendorIds[offer.vendor];
    const int groupId = m_groupIds[offer.group];
    const int sgId = m_subGroupIds[sgIndex];
    const TDemoMark &markDef = DemoMarks()[rnd.weighted(m_markWeights)];
    // The address gives the index of the make, which holds because m_marks has one entry per
    // DemoMarks() entry in the same order.
    const TMarkInfo &mark = m_marks[std::size_t(&markDef - DemoMarks().data())];
    const TModelInfo &primaryModel = m_models[rnd.pick(mark.models)];
    const int primary = rnd.pick(primaryModel.bodies);

    // The cars: one row per body (engine-bound parts: bodies with the same engine).
    static const std::vector<int> rowWeights = {20, 30, 25, 14, 7, 4};
    // The weights add up to 100, so a fifth of the parts aim at one car and 4 in 100 at six. It is
    // a target only: with too few candidates the part gets fewer rows.
    const int wanted = int(rnd.weighted(rowWeights)) + 1;
    std::vector<int> rows {primary};
    int engineName = -1; // index into the primary body's engines, engine-bound parts only
    if (IsEngineBound(kind)) {
        engineName = int(rnd.below(std::size_t(m_bodies[primary].engineNames.size())));
        // value() returns a copy, which the reference keeps alive. The list contains the primary
        // body too, so that is filtered out below.
        const std::vector<int> &same
            = mark.bodiesByEngine.value(m_bodies[primary].engineNames[engineName]);
        std::vector<int> candidates;
        for (int b : same) {
            if (b != primary)
                candidates.push_back(b);
        }
        // A drawn body is removed from the candidates, so it cannot get two rows.
        while (int(rows.size()) < wanted && !candidates.empty()) {
            const std::size_t k = rnd.below(candidates.size());
            rows.push_back(candidates[k]);
            candidates.erase(candidates.begin() + std::ptrdiff_t(k));
        }
    } else {
        std::vector<int> candidates;
        for (int b : primaryModel.bodies) {
            if (b != primary)
                candidates.push_back(b);
        }
        // Neighbouring models of the make share many parts (platforms, face-lifts).
        const auto modelPos
            = std::find(mark.models.begin(), mark.models.end(), m_bodies[primary].model)
            - mark.models.begin();
        // At either end of the make's list one neighbour falls outside. The positions are signed,
        // so that the one before the first model is -1 and is rejected by the check.
        for (const std::ptrdiff_t near : {modelPos + 1, modelPos - 1}) {
            if (near >= 0 && near < std::ptrdiff_t(mark.models.size())) {
                for (int b : m_models[mark.models[std::size_t(near)]].bodies)
                    candidates.push_back(b);
            }
        }
        std::size_t next = 0;
        // A skipped candidate is not tried again, so the part may end up with fewer cars than
        // wanted.
        while (int(rows.size()) < wanted && next < candidates.size()) {
            // Mostly the next candidate in order (siblings first), sometimes one skipped.
            if (!rnd.percent(20))
                rows.push_back(candidates[next]);
            ++next;
        }
    }

    const bool gearboxMatters = kind == EPartKind::InnerCvJoint || kind == EPartKind::Driveshaft
        || kind == EPartKind::DriveshaftAxle;
    // The 35 applies to parts whose fit does not hang on the engine: about a third of their rows
    // name one of the body's engines at random.
    const int enginePercent = IsEngineBound(kind) ? 100 : 35;
    std::vector<int> models;
    // A part keeps one category in all its rows (or none): rows of other categories would list
    // it twice.
    const std::optional<int> category = rnd.percent(8) ? std::nullopt : std::optional<int>(sgId);
    for (int b : rows) {
        const TBodyInfo &body = m_bodies[b];
        TPartCompatRow row;
        row.part = partId;
        row.group = groupId;
        row.subGroup = category;
        row.mark = mark.id;
        const int modelNullPercent = markDef.bodyBased ? 12 : 4;
        if (!rnd.percent(modelNullPercent))
            row.model = m_models[body.model].id;
        // The body is named in three quarters of the rows with a model, but in only 40 of 100
        // without one, so some rows fit the whole make.
        if (row.model ? !rnd.percent(25) : rnd.percent(40))
            row.body = body.bodyId;
        if (engineName >= 0) {
            // The same engine can stand at a different place in each body's list, so it is looked
            // up by name and the ID taken from the same position.
            const int e = int(body.engineNames.indexOf(m_bodies[primary].engineNames[engineName]));
            row.engine = body.engineIds[std::size_t(std::max(e, 0))];
        } else if (rnd.percent(enginePercent)) {
            row.engine = body.engineIds[rnd.below(body.engineIds.size())];
        }
        if (rnd.percent(gearboxMatters ? 45 : 8))
            row.transmission = body.transmissionIds[rnd.below(body.transmissionIds.size())];
        // Before or after the face-lift, or the whole period.
        int begin = body.begin, end = body.end;
        // The year of the face-lift belongs to both halves: 2000 to 2010 with a split in 2005
        // gives 2000 to 2005 or 2005 to 2010.
        if (body.split > 0 && rnd.percent(30)) {
            if (rnd.percent(50))
                end = body.split;
            else
                begin = body.split;
        }
        // A few rows go without a first or last year, which stays null, so queries also meet open
        // periods.
        if (!rnd.percent(2))
            row.begin = begin;
        if (!rnd.percent(3))
            row.end = end;
        m_builder.addPartCompat(row);
        ++m_stats.partCompat;
        // Collects each model once in the order of the rows. The primary body is the first row, so
        // models[0] is its model, which the names below start with.
        if (std::find(models.begin(), models.end(), body.model) == models.end())
            models.push_back(body.model);
    }
    const QString primaryEngine
        = engineName >= 0 ? m_bodies[primary].engineNames[engineName] : QString();
    if (engineName >= 0 && m_producerEngines.contains(primaryEngine)) {
        // The engine maker's own row: the part fits the engine in any car.
        const auto [producerMark, producerEngine] = m_producerEngines.value(primaryEngine);
        TPartCompatRow row;
        row.part = partId;
        row.group = groupId;
        row.subGroup = category;
        row.mark = producerMark;
        row.engine = producerEngine;
        m_builder.addPartCompat(row);
        ++m_stats.partCompat;
    }
    if (IsUniversalKind(kind) && rnd.percent(2)) {
        // Fits any car: no car column at all.
        m_builder.addPartCompat({partId, groupId, category, {}, {}, {}, {}, {}, {}, {}});
        ++m_stats.partCompat;
    }

    // Text links: one per model, or a description that names no single model. They carry the
    // category of the car rows, so the part has one category in both kinds of group.
    const std::optional<int> linkCategory = category;
    if (IsUniversalKind(kind) && rnd.percent(5)) {
        m_builder.addTextCompat(
            {partId, vendorId, groupId, linkCategory,
             QString::fromUtf8(DemoGenericTextLinks()[rnd.below(DemoGenericTextLinks().size())]),
             std::nullopt});
        ++m_stats.textCompat;
    }
    // No more than the first two models get a text link, even when the car rows cover more.
    for (std::size_t m = 0; m < models.size() && m < 2; ++m) {
        const TModelInfo &model = m_models[std::size_t(models[m])];
        // Of 100 links about 45 show the model's period, 30 list its bodies and 25 describe a
        // single body with its engines.
        const int variant = int(rnd.below(100));
        QString link;
        if (variant < 45)
            link = model.periodLink;
        else if (variant < 75)
            link = model.bodiesLink;
        else {
            // Each entry of models came from a body in rows, so the search finds one and the
            // result can be dereferenced.
            const auto body = std::find_if(rows.begin(), rows.end(),
                                           [&](int b) { return m_bodies[b].model == models[m]; });
            link = m_bodies[*body].textLink;
        }
        m_builder.addTextCompat({partId, vendorId, groupId, linkCategory, link, model.id});
        ++m_stats.textCompat;
    }

    // Names: the category, a variant, and the cars (or the engine).
    const TDemoKindTexts &texts = DemoKindTexts(kind);
    const auto &variant = texts.variants[rnd.below(texts.variants.size())];
    // A piston variant with a text stands for an oversize; the plain variant has an empty text.
    // The size itself is added in the piston case below.
    const bool oversize = kind == EPartKind::Piston && std::strlen(variant.first) > 0;
    const QString ruMark = QString::fromUtf8(markDef.ruName);
    const QString enMark = QString::fromUtf8(markDef.enName);
    QString carRu, carEn;
    if (engineName >= 0) {
        carRu = ruMark + QLatin1Char(' ') + primaryEngine;
        carEn = enMark + QLatin1Char(' ') + primaryEngine;
    } else {
        const TModelInfo &first = m_models[std::size_t(models[0])];
        QString cars = first.name;
        if (models.size() > 1)
            cars += QStringLiteral(", ") + m_models[std::size_t(models[1])].name;
        carRu = first.ruBrand + QLatin1Char(' ') + cars;
        carEn = first.enBrand + QLatin1Char(' ') + cars;
    }

    // Dimensions depend on the car (and engine), not on the vendor: equal parts of different
    // brands are found by the same sizes.
    const std::uint64_t h
        = mix(std::uint64_t(primary) * 64 + std::uint64_t(kind), std::uint64_t(engineName) + 1);
    // The order matters: dims[0] fills %1 of the description texts, dims[1] fills %2 and so on,
    // and the piston name also prints dims[0]. schemeDims holds the lettered sizes for the drawing
    // and may contain more of them.
    std::vector<double> dims;
    std::vector<std::pair<QString, QString>> schemeDims;
    const auto addScheme = [&](const char *letter, double value) {
        schemeDims.emplace_back(QLatin1String(letter), Dimension(value, false));
    };
    switch (kind) {
    case EPartKind::OuterCvJoint:
    case EPartKind::InnerCvJoint:
    case EPartKind::Driveshaft:
    case EPartKind::DriveshaftAxle: {
        static const int teeth[] = {22, 23, 24, 25, 26, 27, 28, 30, 33, 36};
        const int a = teeth[h % 10];
        const int c = teeth[(h >> 8) % 10];
        // The types have to agree with the rows of addAccuracies. Only types 0 and 1 have a size
        // B; the others store 0 and leave it off the drawing.
        int type = kind == EPartKind::OuterCvJoint ? 1
            : kind == EPartKind::InnerCvJoint      ? 0
            : kind == EPartKind::Driveshaft        ? 2 + int((h >> 4) % 2)
                                                   : 4;
        // Ranges from 48.0 to 64.9 in steps of a tenth: a remainder of 25 gives 50.5.
        const double b = type <= 1 ? Tenths(48.0 + double((h >> 16) % 170) * 0.1) : 0.0;
        // Three parts in 100 get no row of dimensions, here and in the other kinds, although their
        // description and drawing may still show the sizes.
        if (!rnd.percent(3))
            m_builder.addOptionsJoint(partId, type, a, b, c);
        dims = {double(a), b, double(c)};
        addScheme("A", a);
        if (type <= 1)
            addScheme("B", b);
        addScheme("C", c);
        break;
    }
    case EPartKind::ArmBush:
    case EPartKind::StabiliserBush:
    case EPartKind::BeamBush: {
        const int type = kind == EPartKind::ArmBush ? 245 + int(h % 4)
            : kind == EPartKind::StabiliserBush     ? 249 + int(h % 2)
                                                    : 251 + int(h % 2);
        const double a = 10.0 + double((h >> 4) % 13) * 0.5;
        // Built on A, so B is at least 18 larger whatever the hash says: A runs from 10 to 16, B
        // from A + 18 to A + 42.5.
        const double b = a + 18.0 + double((h >> 8) % 50) * 0.5;
        const double c = 30.0 + double((h >> 16) % 80) * 0.5;
        // Half of the bushes have a D, which is at least 8 above B. Zero stands for none: it is
        // stored as such but not drawn.
        const double d = (h >> 24) % 2 ? b + 8.0 + double((h >> 28) % 12) : 0.0;
        if (!rnd.percent(3))
            m_builder.addOptionsArmBush(partId, type, a, b, c, d);
        dims = {a, b, c};
        addScheme("A", a);
        addScheme("B", b);
        addScheme("C", c);
        if (d > 0)
            addScheme("D", d);
        break;
    }
    case EPartKind::WheelBearing:
    case EPartKind::BallBearing: {
        struct TSize
        {
            double a, b, c;
        };
        // Real sizes: DAC hub bearings and the 62xx/63xx ball bearing series.
        static const TSize hubSizes[]
            = {{34, 64, 37}, {35, 65, 35}, {35, 68, 37}, {38, 72, 40}, {39, 72, 37}, {40, 74, 42},
               {42, 76, 39}, {43, 79, 41}, {45, 84, 39}, {30, 60, 37}, {37, 72, 37}, {42, 80, 45}};
        static const TSize ballSizes[]
            = {{12, 32, 10}, {15, 35, 11}, {17, 40, 12}, {20, 47, 14}, {25, 52, 15},
               {30, 62, 16}, {17, 47, 14}, {20, 52, 15}, {25, 62, 17}, {30, 72, 19}};
        const bool wheel = kind == EPartKind::WheelBearing;
        // A whole triple is picked, so that the three sizes belong together. The divisors 12 and
        // 10 are the lengths of the two tables and must follow them.
        const TSize size = wheel ? hubSizes[h % 12] : ballSizes[h % 10];
        // Only wheel bearings have a D, which lies 2 to 4.5 above C; for ball bearings it is
        // passed on empty.
        std::optional<double> d;
        if (wheel)
            d = size.c + 2.0 + double((h >> 8) % 6) * 0.5;
        if (!rnd.percent(3))
            m_builder.addOptionsBearing(partId, wheel ? 222 : 223, size.a, size.b, size.c, d);
        dims = {size.a, size.b, size.c};
        addScheme("A", size.a);
        addScheme("B", size.b);
        addScheme("C", size.c);
        if (d)
            addScheme("D", *d);
        break;
    }
    case EPartKind::Piston: {
        // The bore comes from the engine's name where it is known. Otherwise a value from 72 to
        // 95.5 is taken from the hash, so that all vendors still agree on it.
        double bore = DemoEngineBore(primaryEngine.toUtf8().constData());
        if (bore <= 0)
            bore = 72.0 + double(h % 48) * 0.5;
        // Only A grows with an oversize: a bore of 82 gives 82.4 for makes with the Vaz style and
        // 82.5 for the others. B to E are worked out from the bore or the hash, so standard and
        // oversize pistons of one engine share them.
        const double a = bore + (oversize ? (markDef.oemStyle == EOemStyle::Vaz ? 0.4 : 0.5) : 0.0);
        const double b = bore < 80 ? 20.0 : bore < 90 ? 22.0 : 25.0;
        const double c = Tenths(bore * 0.37 + double((h >> 8) % 20) * 0.05);
        const double d = Tenths(bore * 0.72 + double((h >> 16) % 30) * 0.1);
        static const double grooves[] = {1.2, 1.5, 1.75, 2.0};
        const double e = grooves[(h >> 24) % 4];
        if (!rnd.percent(3))
            m_builder.addOptionsPistonCylinder(partId, a, b, c, d, e);
        dims = {a, b, c};
        addScheme("A", a);
        addScheme("B", b);
        addScheme("C", c);
        addScheme("D", d);
        addScheme("E", e);
        break;
    }
    case EPartKind::FrontBrakePads:
    case EPartKind::RearBrakePads: {
        const bool front = kind == EPartKind::FrontBrakePads;
        // Front pads come out at 110.0 to 159.9 and rear pads at 85.0 to 109.9, so the two ranges
        // do not overlap.
        const double a = Tenths((front ? 110.0 : 85.0) + double(h % (front ? 500 : 250)) * 0.1);
        const double b = Tenths((front ? 45.0 : 40.0) + double((h >> 12) % 250) * 0.1);
        const double c = Tenths((front ? 16.0 : 14.0) + double((h >> 24) % 40) * 0.1);
        if (!rnd.percent(3))
            m_builder.addOptionsBrakePad(partId, a, b, c);
        dims = {a, b, c};
        addScheme("A", a);
        addScheme("B", b);
        addScheme("C", c);
        break;
    }
    default:
        break;
    }

    TPartRow part;
    part.id = partId;
    part.vendor = vendorId;
    // Takes the indexes of vendor and category, not their database IDs, since nextCode looks the
    // vendor up in DemoVendors().
    part.code = nextCode(offer.vendor, sgIndex);
    QString ruName = QString::fromUtf8(sg.name);
    QString enName = QString::fromUtf8(sg.engName);
    // The switch above has filled dims for pistons, so dims[0] exists. The size is written with a
    // comma in Russian and a point in English.
    if (kind == EPartKind::Piston) {
        ruName += QLatin1Char(' ') + Dimension(dims[0], true);
        enName += QLatin1Char(' ') + Dimension(dims[0], false);
    }
    part.name = ruName + QString::fromUtf8(variant.first) + QLatin1Char(' ') + carRu;
    part.engName = enName + QString::fromUtf8(variant.second) + QLatin1Char(' ') + carEn;
    if (rnd.percent(70)) {
        const auto &description = texts.descriptions[rnd.below(texts.descriptions.size())];
        QString ru = QString::fromUtf8(description.first);
        QString en = QString::fromUtf8(description.second);
        // Kinds without dimensions leave dims empty, and their description passes through
        // unchanged.
        for (std::size_t k = 0; k < dims.size(); ++k) {
            const QString mark = QLatin1Char('%') + QString::number(k + 1);
            ru.replace(mark, Dimension(dims[k], true));
            en.replace(mark, Dimension(dims[k], false));
        }
        part.description = ru;
        part.engDescription = en;
    }

    // Counts by ID, so the first pictureParts parts get pictures. These draws come from m_random,
    // so another value of the option also changes the parts generated after them.
    if (partId <= m_options.pictureParts) {
        TPartPictureJob job;
        job.partId = partId;
        if (rnd.percent(80)) {
            // A few catalogues carry upper-case extensions; the program must read them too.
            job.photo = QString::number(partId)
                + (rnd.percent(4) ? QStringLiteral("_1.JPG") : QStringLiteral("_1.jpg"));
            part.photo = QuotedPictureName(job.photo);
        }
        if (rnd.percent(55)) {
            job.scheme = QString::number(partId) + QStringLiteral("_2.jpg");
            part.scheme = QuotedPictureName(job.scheme);
        }
        // The job is kept only if at least one of the two pictures was chosen; drawPictures skips
        // the empty name of the other.
        if (!job.photo.isEmpty() || !job.scheme.isEmpty()) {
            const TDemoVendor &vendor = DemoVendors()[offer.vendor];
            job.picture = {kind,
                           part.code,
                           QString::fromUtf8(vendor.name),
                           vendor.colour,
                           QString::fromUtf8(sg.engName),
                           schemeDims,
                           mix(std::uint64_t(partId), 77)};
            m_partPictures.push_back(std::move(job));
        }
    }
    m_builder.addPart(part);
    ++m_stats.parts;

    // OEM numbers: those of the car and category, shared with the same part of other brands.
    TPartOems oems;
    // Taken before any reference is appended, so that the slice begins at this part's first
    // number.
    oems.first = std::uint32_t(m_partOemRefs.size());
    if (!rnd.percent(4)) {
        const int pool = poolFor(primary, sgIndex);
        // One to three draws from the pool. A repeated number is dropped, so the part may end up
        // with fewer than were drawn.
        const int count = 1 + int(rnd.below(3));
        // Room for the three numbers of the primary car and the one that may come from the second
        // car below.
        std::uint32_t picked[4];
        int n = 0;
        for (int k = 0; k < count; ++k) {
            const std::uint32_t entry
                = std::uint32_t(pool) + std::uint32_t(rnd.below(std::uint64_t(m_poolSize)));
            if (std::find(picked, picked + n, entry) == picked + n)
                picked[n++] = entry;
        }
        if (rows.size() > 1 && rows[1] != primary && rnd.percent(25)) {
            const std::uint32_t entry = std::uint32_t(poolFor(rows[1], sgIndex))
                + std::uint32_t(rnd.below(std::uint64_t(m_poolSize)));
            if (std::find(picked, picked + n, entry) == picked + n)
                picked[n++] = entry;
        }
        for (int k = 0; k < n; ++k)
            m_partOemRefs.push_back(picked[k]);
        oems.count = std::uint16_t(n);
    }
    // Appended for every part, also with a count of zero; leaving one out would give all later
    // parts the numbers of their neighbour.
    m_partOems.push_back(oems);

    // Groups 0 and 1 are the CV joints and their boots by position in DemoGroups(); reordering
    // that table breaks the pairing in addRelations.
    if (offer.group == 0) {
        m_cvJoints.push_back({partId, m_bodies[primary].model, vendorId, groupId});
    } else if (offer.group == 1) {
        m_bootsByModel[m_bodies[primary].model].push_back(partId);
        // A reduced car row with make and model but no body, engine or years. The group is left
        // open until addRelations copies the row into the group of a joint.
        TPartCompatRow first;
        first.part = partId;
        first.subGroup = category;
        first.mark = mark.id;
        first.model = m_models[m_bodies[primary].model].id;
        m_boots.insert(partId, {vendorId, first});
    }
}

// Turns the collected spellings into keys: normalise and merge, hash in parallel, resolve equal
// keys one after the other, then write the keys in use and the rows of each part. The rows come
// last because resolving a clash changes both the key and the printed number.
void TDemoGenerator::addOems()
{
    // Distinct normalised words, hashed on all cores: each hash costs a thousand SHA-1 digests.
    QHash<QString, int> wordIndex;
    std::vector<QString> words;
    for (TOemEntry &entry : m_oemEntries) {
        const QString word = NormalizeOemQt(entry.typed);
        auto it = wordIndex.find(word);
        if (it == wordIndex.end()) {
            it = wordIndex.insert(word, int(words.size()));
            words.push_back(word);
        }
        entry.word = it.value();
    }
    // Sized before the threads start: each one writes only its own elements, so neither a lock nor
    // a reallocation comes into play.
    std::vector<qint32> keys(words.size());
    RunParallel(words.size(), [&](std::size_t i) {
        // One hasher per worker thread, created at its first word and used again for the rest.
        thread_local lookup::TOemHasher hasher;
        keys[i] = HashOemQt(hasher, words[i]);
    });

    // Two different numbers with one key would find each other's parts: change the later one
    // (its last digit) until its key is free.
    QHash<qint32, int> keyOwner;
    lookup::TOemHasher hasher;
    for (std::size_t w = 0; w < words.size(); ++w) {
        // Words are distinct, so an occupied key means a clash of two different numbers. The
        // changed number may clash again, hence the loop; the outcome depends on the order of the
        // words and not on the threads.
        while (keyOwner.contains(keys[w]) && keyOwner.value(keys[w]) != int(w)) {
            // Every entry of the word gets the same change, so the text printed for a part goes on
            // matching the key stored for it.
            for (TOemEntry &entry : m_oemEntries) {
                if (entry.word != int(w))
                    continue;
                for (qsizetype c = entry.typed.size() - 1; c >= 0; --c) {
                    if (entry.typed[c].isDigit()) {
                        // A nine turns to zero without a carry: "555 129 A" becomes "555 120 A".
                        // Letters and spaces after the last digit are passed over.
                        entry.typed[c] = QChar(u'0' + (entry.typed[c].unicode() - u'0' + 1) % 10);
                        break;
                    }
                }
                words[w] = NormalizeOemQt(entry.typed);
            }
            keys[w] = HashOemQt(hasher, words[w]);
        }
        keyOwner.insert(keys[w], int(w));
    }

    // A pool is created whole although parts may pick only some of its numbers; those nobody
    // picked are not written.
    std::vector<char> used(words.size(), 0);
    for (std::uint32_t ref : m_partOemRefs)
        used[std::size_t(m_oemEntries[ref].word)] = 1;
    for (std::size_t w = 0; w < words.size(); ++w) {
        if (!used[w])
            continue;
        // Some numbers carry a pattern the typed number must match as well.
        std::optional<QString> tail;
        // The cast to 32 bits without sign comes first, so that a negative key is not extended
        // with ones to 64 bits.
        const std::uint64_t t = mix(std::uint64_t(std::uint32_t(keys[w])), 99);
        // Five numbers in 100 qualify. "21083101" gets "%101" or "2108%"; a word of four
        // characters or fewer is left out, since its first four would be the whole of it.
        if (t % 100 < 5 && words[w].size() > 4) {
            tail = (t >> 8) % 2 ? QStringLiteral("%") + words[w].right(3)
                                : words[w].left(4) + QStringLiteral("%");
        }
        m_builder.addOEMKey(keys[w], tail);
        ++m_stats.oemNumbers;
    }

    for (std::size_t p = 0; p < m_partOems.size(); ++p) {
        const TPartOems &oems = m_partOems[p];
        QStringList typed;
        std::vector<qint32> partKeys;
        for (std::uint32_t k = 0; k < oems.count; ++k) {
            const TOemEntry &entry = m_oemEntries[m_partOemRefs[oems.first + k]];
            const qint32 key = keys[std::size_t(entry.word)];
            // Two entries of a part may be the same number after normalising, for instance from
            // the pools of two cars; key and text are then written once.
            if (std::find(partKeys.begin(), partKeys.end(), key) != partKeys.end())
                continue;
            partKeys.push_back(key);
            typed << entry.typed;
            m_builder.addOemPartKey(int(p + 1), key);
            ++m_stats.oemParts;
        }
        // Written for each part; without OEM numbers the text is empty.
        m_builder.addOEMRelated(int(p + 1), typed.join(QStringLiteral(", ")));
    }
}

// Looks among the boots for the joint's model for those of its vendor and draws one. Joints
// without such a boot, and about 15 in 100 of those with boots for their model, stay without a
// relation.
void TDemoGenerator::addRelations()
{
    // The boot that goes with a CV joint: the same brand's, for the same car, shown beside it.
    // The brand lists it in its CV joint group as well, as dealers do, so the jump from the
    // joint's picture finds it there.
    QSet<QPair<int, int>> listed; // (boot, group) rows written
    for (const TCvJoint &joint : m_cvJoints) {
        const auto it = m_bootsByModel.constFind(joint.model);
        if (it == m_bootsByModel.constEnd() || !m_random.percent(85))
            continue;
        std::vector<int> own;
        for (int boot : it.value())
            if (m_boots.value(boot).vendor == joint.vendor)
                own.push_back(boot);
        if (own.empty())
            continue;
        const int boot = own[m_random.below(own.size())];
        m_builder.addPartRelation(joint.part, boot);
        // Several joints can share a boot. Each gets its relation, but the boot is listed only
        // once in the group.
        if (listed.contains({boot, joint.group}))
            continue;
        listed.insert({boot, joint.group});
        TPartCompatRow row = m_boots.value(boot).row;
        row.group = joint.group;
        m_builder.addPartCompat(row);
        ++m_stats.partCompat;
    }
}

// Gathers path and drawing function of each picture, creates the folders and then draws and saves
// on several threads.
void TDemoGenerator::drawPictures()
{
    // The functions hold references to the elements of m_partPictures and m_modelPictures, so
    // neither vector may change until all pictures are drawn.
    std::vector<std::pair<QString, std::function<QImage()>>> files;
    for (const TPartPictureJob &job : m_partPictures) {
        if (!job.photo.isEmpty())
            files.emplace_back(PartPicturePath(m_folder, job.partId, job.photo),
                               [&job] { return DrawPartPhoto(job.picture); });
        if (!job.scheme.isEmpty())
            files.emplace_back(PartPicturePath(m_folder, job.partId, job.scheme),
                               [&job] { return DrawPartScheme(job.picture); });
    }
    for (const TModelPictureJob &job : m_modelPictures)
        files.emplace_back(ModelPicturePath(m_folder, job.modelId, job.file),
                           [&job] { return DrawModelPhoto(job.picture); });
    if (files.empty())
        return;
    // Done on one thread before the drawing starts, so that the workers find their folders in
    // place.
    for (const auto &file : files) {
        const QString folder = QFileInfo(file.first).path();
        if (!QDir().mkpath(folder))
            Fail(QStringLiteral("Cannot create the folder \"%1\".").arg(folder));
    }
    RunParallel(files.size(), [&](std::size_t i) {
        const QImage image = files[i].second();
        // The format is given: the extension may be upper case.
        if (!image.save(files[i].first, "JPEG", 88))
            Fail(QStringLiteral("Cannot write the picture \"%1\".").arg(files[i].first));
    });
    m_stats.pictures = qint64(files.size());
}

// Builds everything in a temporary folder and moves it into place at the end. That folder lies
// inside the target, so the moves are renames within it and need no copying, and QTemporaryDir
// removes whatever is left when an error is thrown.
TDemoStats BuildInto(const QString &folder, const TDemoOptions &options)
{
    const QString database = folder + QStringLiteral("/database.sqb");
    const QString images = folder + QStringLiteral("/images");
    QTemporaryDir work(folder + QStringLiteral("/.mkcatalog-XXXXXX"));
    if (!work.isValid())
        Fail(QStringLiteral("Cannot create a temporary folder in \"%1\": %2")
                 .arg(folder, work.errorString()));
    TDemoStats stats;
    {
        // The inner block ends the generator and then the builder before the files are moved, so
        // the database is no longer held by the builder when it is renamed.
        TCatalogBuilder builder(work.path() + QStringLiteral("/database.sqb"));
        TDemoGenerator generator(builder, options, work.path());
        stats = generator.run();
    }

    // Pictures first, the database last: a database.sqb in the folder means a whole catalogue.
    const bool hasImages = QFileInfo::exists(work.path() + QStringLiteral("/images"));
    if (hasImages && !QDir().rename(work.path() + QStringLiteral("/images"), images))
        Fail(QStringLiteral("Cannot move the pictures to \"%1\".").arg(images));
    if (!QFile::rename(work.path() + QStringLiteral("/database.sqb"), database)) {
        // Puts the pictures back into the temporary folder, which is deleted with them, so that a
        // failed move of the database does not leave an images folder that would block the next
        // attempt.
        if (hasImages)
            QDir().rename(images, work.path() + QStringLiteral("/images"));
        Fail(QStringLiteral("Cannot move the catalogue to \"%1\".").arg(database));
    }
    return stats;
}

} // namespace

// Short form for tests and simple callers: whatever is not given here keeps the defaults of
// TDemoOptions.
TDemoStats generateCatalog(const QString &dir, qint64 parts, quint64 seed)
{
    TDemoOptions options;
    options.parts = parts;
    options.seed = seed;
    return generateCatalog(dir, options);
}

// Checks all conditions before it creates anything, so a refused call leaves the disk as it was.
// The folder may exist and hold other files, but neither a database.sqb nor an images entry.
TDemoStats generateCatalog(const QString &dir, const TDemoOptions &options)
{
    if (options.parts < 0)
        Fail(QStringLiteral("The number of parts cannot be negative."));
    if ((options.pictureParts > 0 || options.modelPictures)
        && !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        Fail(QStringLiteral("Drawing the catalogue's pictures needs a QGuiApplication; create "
                            "one or turn the pictures off."));
    const QString folder = QDir(dir).absolutePath();
    const QString database = folder + QStringLiteral("/database.sqb");
    const QString images = folder + QStringLiteral("/images");
    if (QFileInfo::exists(database))
        Fail(QStringLiteral("\"%1\" exists already; it is never overwritten.").arg(database));
    if (QFileInfo::exists(images))
        Fail(QStringLiteral("\"%1\" exists already; choose an empty folder.").arg(images));
    // Has to be asked before mkpath creates the folder, as the cleanup below depends on the
    // answer.
    const bool folderExisted = QFileInfo(folder).isDir();
    if (!QDir().mkpath(folder))
        Fail(QStringLiteral("Cannot create the folder \"%1\".").arg(folder));
    try {
        return BuildInto(folder, options);
    } catch (...) {
        // By now the unwinding has removed the temporary folder of BuildInto, so a new folder is
        // normally empty here. The original error is passed on whether or not the removal
        // succeeds.
        if (!folderExisted)
            QDir().rmdir(folder); // only when empty: a folder we made for nothing goes again
        throw;
    }
}
