// TCatalogBuilder: a new catalogue file written in one transaction, one prepared INSERT per
// table; also TStatement's constructor, CatalogLookupText, OemHashKey and the picture paths.
#include "mkcatalog/CatalogBuilder.h"

#include "core/OemHasher.h"
#include "core/TextUtil.h"
#include "mkcatalog/CatalogSchema.h"
#include "mkcatalog/SqliteHandle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstring>
#include <vector>

namespace {

// The tables in the order of CatalogTables(); checked once when a builder starts.
enum ETable {
    // The value is also the index into TableNames, CatalogTables(), TImpl::inserts and
    // TImpl::nextId, so a new table has to take the same position in this enum, in TableNames and
    // in MakeTables().
    TVendor,
    TGroup,
    TVG,
    TSubGroup,
    TMark,
    TModel,
    TBody,
    TModelBody,
    TEngine,
    TEngineModelBody,
    TTransmission,
    TPart,
    TOEMRelated,
    TOemPart,
    TOEM,
    TPartRelation,
    TPartCompat,
    TTextCompat,
    TOptionsJoint,
    TOptionsArmBush,
    TOptionsBearing,
    TOptionsPistonCylinder,
    TOptionsBrakePad,
    TJointAccuracy,
    TArmBushAccuracy,
    TBearingAccuracy,
    TPistonCylinderAccuracy,
    TBrakePadAccuracy,
    TableCount
};

constexpr const char *TableNames[TableCount] = {
    "Vendor",
    "Group",
    "VG",
    "SubGroup",
    "Mark",
    "Model",
    "Body",
    "ModelBody",
    "Engine",
    "EngineModelBody",
    "Transmission",
    "Part",
    "OEMRelated",
    "OemPart",
    "OEM",
    "PartRelation",
    "PartCompat",
    "TextCompat",
    "OptionsJoint",
    "OptionsArmBush",
    "OptionsBearing",
    "OptionsPistonCylinder",
    "OptionsBrakePad",
    "JointAccuracy",
    "ArmBushAccuracy",
    "BearingAccuracy",
    "PistonCylinderAccuracy",
    "BrakePadAccuracy",
};

[[noreturn]] void Fail(const QString &message)
{
    throw ECatalogBuildException(message);
}

// Holds the message of the latest call on this connection, so it has to be read before another
// call replaces it.
QString SqliteError(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// Parameter indexes start at 1, as SQLite counts them. Whatever is neither integer, double nor
// text is bound as NULL.
void Bind(sqlite3_stmt *stmt, int index, const TSqlValue &value)
{
    if (std::holds_alternative<qint64>(value)) {
        sqlite3_bind_int64(stmt, index, std::get<qint64>(value));
    } else if (std::holds_alternative<double>(value)) {
        sqlite3_bind_double(stmt, index, std::get<double>(value));
    } else if (std::holds_alternative<QString>(value)) {
        const QByteArray text = std::get<QString>(value).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes: the UTF-8 buffer is gone at the end of
        // this block, before the statement is stepped.
        sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_null(stmt, index);
    }
}

// The range А to я is contiguous in Unicode but leaves out Ё and ё, which CatalogLookupText
// therefore replaces before it asks here.
bool KeptInLookup(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'#' || u == u'-' || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z')
        || (u >= u'a' && u <= u'z') || (u >= u'А' && u <= u'я');
}

} // namespace

// Compiles the SQL once for many executions, which is what the PERSISTENT flag tells SQLite. The
// tables it names must exist by now, or the preparation fails and the exception carries the SQL
// text.
TStatement::TStatement(sqlite3 *db, const QString &sql)
    : m_sql(sql)
{
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                           &m_stmt, nullptr)
        != SQLITE_OK)
        Fail(SqliteError(db) + QStringLiteral("\n\n") + sql);
}

struct TCatalogBuilder::TImpl
{
    QString path;
    // Set only after the exclusive creation succeeded, so the destructor never deletes a file that
    // was there before this builder.
    bool created = false;
    bool finished = false;
    std::unique_ptr<sqlite3, TSqliteCloser> db;
    std::vector<TStatement> inserts;
    qint64 nextId[TableCount] = {};
    std::unique_ptr<lookup::TOemHasher> hasher;

    // The order matters: a connection does not close while prepared statements are alive, and some
    // platforms refuse to delete a file that is still open. This also runs when the constructor of
    // TCatalogBuilder throws, because d is complete by then, so a failed start cleans up as well.
    ~TImpl()
    {
        inserts.clear();
        db.reset();
        if (created && !finished)
            QFile::remove(path);
    }

    // Accepts several statements separated by semicolons and discards result rows. The error text
    // belongs to SQLite, so it is copied and freed before Fail throws.
    void exec(const QString &sql)
    {
        const QByteArray text = sql.toUtf8();
        char *message = nullptr;
        if (sqlite3_exec(db.get(), text.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            const QString error = message ? QString::fromUtf8(message) : SqliteError(db.get());
            sqlite3_free(message);
            Fail(error + QStringLiteral("\n\n") + sql);
        }
    }

    // Values are bound by position and must follow the column order in MakeTables(), one for every
    // column. Bindings survive sqlite3_reset, so a value left out would silently repeat that of
    // the previous row.
    void insert(ETable table, std::initializer_list<TSqlValue> values)
    {
        // Checked before the statement is looked up, because finish() empties the vector of
        // statements.
        if (finished)
            Fail(QStringLiteral("The catalogue \"%1\" is already finished.").arg(path));
        const TStatement &statement = inserts[table];
        sqlite3_stmt *stmt = statement.get();
        int index = 1;
        for (const TSqlValue &value : values)
            Bind(stmt, index++, value);
        // An INSERT yields no rows, so a single step either completes with SQLITE_DONE or has
        // failed, for example on a duplicate key or a NULL in a NOT NULL column.
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE) {
            const QString error = SqliteError(db.get());
            sqlite3_reset(stmt);
            Fail(error + QStringLiteral("\n\n") + statement.sql());
        }
        sqlite3_reset(stmt);
    }

    // Each table has its own counter, which never goes back. On a fresh table, ID 0 gives 1; an
    // explicit 10 is kept and moves the counter to 11; an explicit 5 is kept and leaves it at 11;
    // the next 0 gives 11. An explicit ID already in use is not noticed here but makes the insert
    // fail on the primary key.
    int assignId(ETable table, int id)
    {
        if (id < 0)
            Fail(QStringLiteral("Catalogue IDs are positive; %1 was given for %2.")
                     .arg(id)
                     .arg(QLatin1String(TableNames[table])));
        if (id == 0)
            id = int(nextId[table]);
        nextId[table] = std::max<qint64>(nextId[table], qint64(id) + 1);
        return id;
    }

    // Made on the first typed OEM number and then reused; a builder that is given only ready keys
    // never constructs one.
    lookup::TOemHasher &oemHasher()
    {
        if (!hasher)
            hasher = std::make_unique<lookup::TOemHasher>();
        return *hasher;
    }
};

TCatalogBuilder::TCatalogBuilder(const QString &filePath)
    : d(std::make_unique<TImpl>())
{
    d->path = filePath;
    const QFileInfo info(filePath);
    if (!QDir().mkpath(info.absolutePath()))
        Fail(QStringLiteral("Cannot create the folder \"%1\".").arg(info.absolutePath()));
    {
        // Creating the empty file exclusively is what guarantees we never write over a file.
        QFile file(filePath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // The open has failed either way; this only chooses the clearer message.
            if (file.exists())
                Fail(QStringLiteral("The file \"%1\" exists already; it is never overwritten.")
                         .arg(filePath));
            Fail(QStringLiteral("Cannot create \"%1\": %2").arg(filePath, file.errorString()));
        }
    }
    d->created = true;

    for (int t = 0; t < TableCount; ++t) {
        // The add functions pick their statement by number, so a shifted list would send rows to
        // the wrong table.
        if (std::strcmp(CatalogTables().at(t).name, TableNames[t]) != 0)
            Fail(QStringLiteral("The table list of the builder is out of order."));
        // IDs start at 1 because 0 asks for an automatic one.
        d->nextId[t] = 1;
    }

    sqlite3 *raw = nullptr;
    const QByteArray native = QFile::encodeName(filePath);
    // Without the CREATE flag SQLite opens only the file made above; an empty file counts as an
    // empty database.
    const int rc = sqlite3_open_v2(native.constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    // SQLite usually returns a connection even when opening fails, and it must be closed too. The
    // owner takes it before the check, which also keeps it alive for reading the error message.
    d->db.reset(raw);
    if (rc != SQLITE_OK)
        Fail(QStringLiteral("Cannot open \"%1\": %2")
                 .arg(filePath, raw ? SqliteError(raw) : QString::fromUtf8(sqlite3_errstr(rc))));

    // A catalogue is written once and then only read: no journal, no syncs, one transaction.
    // A failure removes the whole file, so nothing needs the journal's rollback.
    d->exec(QStringLiteral("PRAGMA page_size = 4096; PRAGMA journal_mode = OFF; "
                           "PRAGMA synchronous = OFF; PRAGMA locking_mode = EXCLUSIVE; "
                           "PRAGMA temp_store = MEMORY; PRAGMA cache_size = -262144;"));
    d->exec(QStringLiteral("BEGIN"));
    // Each table is created before its INSERT is prepared, as preparation needs the table. Going
    // through the list in order is what makes inserts[table] the right statement.
    for (const TTableDef &table : CatalogTables()) {
        d->exec(CreateTableStatement(table));
        d->inserts.emplace_back(d->db.get(), InsertStatement(table));
    }
}

// Defined here, where TImpl is a complete type, as the unique_ptr needs it to delete the object.
TCatalogBuilder::~TCatalogBuilder() = default;

const QString &TCatalogBuilder::filePath() const
{
    return d->path;
}

// A second call after success does nothing. If a step throws, finished stays false and the
// destructor removes the file, even when the COMMIT had already gone through.
void TCatalogBuilder::finish()
{
    if (d->finished)
        return;
    // Building the indexes after the rows is cheaper than updating them with every insert.
    for (const QString &statement : CatalogIndexStatements())
        d->exec(statement);
    // Runs after the indexes exist, since the statistics describe them, and before COMMIT so that
    // they belong to the same transaction.
    d->exec(QStringLiteral("ANALYZE"));
    d->exec(QStringLiteral("COMMIT"));
    // sqlite3_close reports SQLITE_BUSY while prepared statements remain, so they go first.
    d->inserts.clear();
    // Closed by hand to see the result. The unique_ptr keeps ownership until the close succeeds
    // and gives it up only then, so the connection is neither closed twice nor leaked.
    const int rc = sqlite3_close(d->db.get());
    if (rc != SQLITE_OK)
        Fail(QStringLiteral("Cannot close \"%1\": %2")
                 .arg(d->path, QString::fromUtf8(sqlite3_errstr(rc))));
    (void)d->db.release();
    // Comes last: from here on the destructor keeps the file.
    d->finished = true;
}

int TCatalogBuilder::addVendor(const QString &name, int id)
{
    id = d->assignId(TVendor, id);
    d->insert(TVendor, {qint64(id), name});
    return id;
}

int TCatalogBuilder::addGroup(const QString &name, std::optional<int> special, int id)
{
    id = d->assignId(TGroup, id);
    d->insert(TGroup, {qint64(id), name, SqlValue(special)});
    return id;
}

// Vendor and group form the primary key, so adding the same pair twice throws.
void TCatalogBuilder::addVG(int vendor, int group, int compatType)
{
    d->insert(TVG, {qint64(vendor), qint64(group), qint64(compatType)});
}

int TCatalogBuilder::addSubGroup(const QString &name, const QString &engName,
                                 std::optional<int> special, int id)
{
    id = d->assignId(TSubGroup, id);
    d->insert(TSubGroup, {qint64(id), name, engName, SqlValue(special)});
    return id;
}

int TCatalogBuilder::addMark(const QString &name, int bodyBased, int producer, int id)
{
    id = d->assignId(TMark, id);
    d->insert(TMark, {qint64(id), name, qint64(bodyBased), qint64(producer)});
    return id;
}

int TCatalogBuilder::addModel(int mark, const QString &name, const std::optional<QString> &photo,
                              int id)
{
    id = d->assignId(TModel, id);
    // The name goes before the mark, as in the table, although the parameters come the other way
    // round; bodies, engines and transmissions do the same.
    d->insert(TModel, {qint64(id), name, qint64(mark), SqlValue(photo)});
    return id;
}

int TCatalogBuilder::addBody(int mark, const QString &name, int id)
{
    id = d->assignId(TBody, id);
    d->insert(TBody, {qint64(id), name, qint64(mark)});
    return id;
}

// The table has no unique key, so a pair given twice is stored twice.
void TCatalogBuilder::addModelBody(int model, int body)
{
    d->insert(TModelBody, {qint64(model), qint64(body)});
}

int TCatalogBuilder::addEngine(int mark, const QString &name, int id)
{
    id = d->assignId(TEngine, id);
    d->insert(TEngine, {qint64(id), name, qint64(mark)});
    return id;
}

void TCatalogBuilder::addEngineModelBody(int engine, std::optional<int> model,
                                         std::optional<int> body)
{
    d->insert(TEngineModelBody, {qint64(engine), SqlValue(model), SqlValue(body)});
}

int TCatalogBuilder::addTransmission(int mark, const QString &name, int id)
{
    id = d->assignId(TTransmission, id);
    d->insert(TTransmission, {qint64(id), name, qint64(mark)});
    return id;
}

// Only an absent search form is generated; one that is present but empty is stored as it is. For
// the name "Ступица" and the English name "Hub" the result is "СТУПИЦА HUB". With both
// descriptions absent, LookupDescription becomes an empty text, while the description columns
// themselves take the absent values.
int TCatalogBuilder::addPart(const TPartRow &row)
{
    const int id = d->assignId(TPart, row.id);
    const QString lookupName = row.lookupName
        ? *row.lookupName
        : CatalogLookupText(row.name + QLatin1Char(' ') + row.engName);
    const QString lookupDescription = row.lookupDescription
        ? *row.lookupDescription
        : CatalogLookupText(row.description.value_or(QString()) + QLatin1Char(' ')
                            + row.engDescription.value_or(QString()));
    d->insert(TPart,
              {qint64(id), row.code, row.name, row.engName, SqlValue(row.description),
               SqlValue(row.engDescription), lookupName, lookupDescription, SqlValue(row.photo),
               SqlValue(row.scheme), qint64(row.vendor)});
    return id;
}

void TCatalogBuilder::addOEMRelated(int part, const QString &oemList)
{
    d->insert(TOEMRelated, {qint64(part), oemList});
}

// The returned key can be passed to addOemPartKey, which saves hashing the same number again.
// Every call adds a row, also for a key already present.
qint32 TCatalogBuilder::addOEM(const QString &typedOem, const std::optional<QString> &tail)
{
    const qint32 key = OemHashKey(d->oemHasher(), typedOem);
    addOEMKey(key, tail);
    return key;
}

// Writes only the link between part and key; the row in OEM has to come from addOEM or addOEMKey.
qint32 TCatalogBuilder::addOemPart(int part, const QString &typedOem)
{
    const qint32 key = OemHashKey(d->oemHasher(), typedOem);
    addOemPartKey(part, key);
    return key;
}

void TCatalogBuilder::addOEMKey(qint32 key, const std::optional<QString> &tail)
{
    d->insert(TOEM, {qint64(key), SqlValue(tail)});
}

void TCatalogBuilder::addOemPartKey(int part, qint32 key)
{
    d->insert(TOemPart, {qint64(part), qint64(key)});
}

void TCatalogBuilder::addPartRelation(int part, int relPart)
{
    d->insert(TPartRelation, {qint64(part), qint64(relPart)});
}

void TCatalogBuilder::addPartCompat(const TPartCompatRow &row)
{
    d->insert(TPartCompat,
              {qint64(row.part), qint64(row.group), SqlValue(row.subGroup), SqlValue(row.mark),
               SqlValue(row.model), SqlValue(row.body), SqlValue(row.engine),
               SqlValue(row.transmission), SqlValue(row.begin), SqlValue(row.end)});
}

void TCatalogBuilder::addTextCompat(const TTextCompatRow &row)
{
    d->insert(TTextCompat,
              {qint64(row.part), qint64(row.vendor), qint64(row.group), SqlValue(row.subGroup),
               row.textLink, SqlValue(row.model)});
}

void TCatalogBuilder::addOptionsJoint(int part, int type, int a, double b, int c)
{
    d->insert(TOptionsJoint, {qint64(part), qint64(type), qint64(a), b, qint64(c)});
}

// The last dimension is called dd in these definitions because d would hide the member that holds
// the implementation.
void TCatalogBuilder::addOptionsArmBush(int part, int type, double a, double b, double c, double dd)
{
    d->insert(TOptionsArmBush, {qint64(part), qint64(type), a, b, c, dd});
}

void TCatalogBuilder::addOptionsBearing(int part, int type, double a, double b, double c,
                                        std::optional<double> dd)
{
    d->insert(TOptionsBearing, {qint64(part), qint64(type), a, b, c, SqlValue(dd)});
}

void TCatalogBuilder::addOptionsPistonCylinder(int part, double a, double b, double c, double dd,
                                               double e)
{
    d->insert(TOptionsPistonCylinder, {qint64(part), a, b, c, dd, e});
}

void TCatalogBuilder::addOptionsBrakePad(int part, double a, double b, double c)
{
    d->insert(TOptionsBrakePad, {qint64(part), a, b, c});
}

// Type is the primary key, so a second row for the same type throws. Each dimension gives plus
// before minus, the order in which ToleranceColumns lays out the columns.
void TCatalogBuilder::addJointAccuracy(int type, TTolerance a, TTolerance b, TTolerance c)
{
    d->insert(TJointAccuracy, {qint64(type), a.plus, a.minus, b.plus, b.minus, c.plus, c.minus});
}

void TCatalogBuilder::addArmBushAccuracy(int type, TTolerance a, TTolerance b, TTolerance c,
                                         TTolerance dd)
{
    d->insert(TArmBushAccuracy,
              {qint64(type), a.plus, a.minus, b.plus, b.minus, c.plus, c.minus, dd.plus, dd.minus});
}

void TCatalogBuilder::addBearingAccuracy(int type, TTolerance a, TTolerance b, TTolerance c,
                                         TTolerance dd)
{
    d->insert(TBearingAccuracy,
              {qint64(type), a.plus, a.minus, b.plus, b.minus, c.plus, c.minus, dd.plus, dd.minus});
}

// This table and the one for brake pads have neither a Type column nor a key, so each call adds
// another row.
void TCatalogBuilder::addPistonCylinderAccuracy(TTolerance a, TTolerance b, TTolerance c,
                                                TTolerance dd, TTolerance e)
{
    d->insert(
        TPistonCylinderAccuracy,
        {a.plus, a.minus, b.plus, b.minus, c.plus, c.minus, dd.plus, dd.minus, e.plus, e.minus});
}

void TCatalogBuilder::addBrakePadAccuracy(TTolerance a, TTolerance b, TTolerance c)
{
    d->insert(TBrakePadAccuracy, {a.plus, a.minus, b.plus, b.minus, c.plus, c.minus});
}

// Runs inside the builder's open transaction, so the SQL must not commit or roll back. Rows
// written this way do not move the ID counters: after inserting Vendor_ID 1 here on a fresh table,
// addVendor with ID 0 would also try 1 and fail.
void TCatalogBuilder::execute(const QString &sql)
{
    if (d->finished)
        Fail(QStringLiteral("The catalogue \"%1\" is already finished.").arg(d->path));
    d->exec(sql);
}

// Quotes already in the name are neither escaped nor detected, so a name must pass through here
// only once.
QString QuotedPictureName(const QString &fileName)
{
    return QLatin1Char('"') + fileName + QLatin1Char('"');
}

// Only blanks and control characters separate words; other characters that are not kept vanish
// without a gap. "Рычаг (перёд), A/B" becomes "РЫЧАГ ПЕРЕД AB".
QString CatalogLookupText(const QString &text)
{
    QStringList words;
    QString word;
    // Skipping empty words keeps runs of blanks, or a word made only of punctuation, from leaving
    // double blanks: "a / b" gives "A B".
    const auto flush = [&] {
        if (!word.isEmpty())
            words << word.toUpper();
        word.clear();
    };
    for (QChar c : text) {
        if (c.isSpace() || c.unicode() < 32) {
            flush();
        } else if (c == u'Ё' || c == u'ё') {
            word += QChar(c == u'Ё' ? u'Е' : u'е');
        } else if (KeptInLookup(c)) {
            word += c;
        }
    }
    // The last word has no separator behind it, so it is stored here.
    flush();
    return words.join(QLatin1Char(' '));
}

// Equal normalised forms give equal keys, which is how rows of OEM and OemPart made from
// differently typed numbers meet. The empty form is refused first, as otherwise all such inputs
// would share one key.
qint32 OemHashKey(lookup::TOemHasher &hasher, const QString &typedOem)
{
    const QString normalised = NormalizeOemQt(typedOem);
    if (normalised.isEmpty())
        Fail(QStringLiteral("The OEM number \"%1\" has nothing to hash after normalisation.")
                 .arg(typedOem));
    return HashOemQt(hasher, normalised);
}

// Constructs a hasher for this single call; loops over many numbers should keep one and use the
// other overload.
qint32 OemHashKey(const QString &typedOem)
{
    lookup::TOemHasher hasher;
    return OemHashKey(hasher, typedOem);
}

// Only composes the path and creates nothing. The file name is the plain one, without the quotes
// of the Photo column: part 42 with "pump.jpg" ends in images/42/pump.jpg.
QString PartPicturePath(const QString &catalogFolder, int partId, const QString &fileName)
{
    return IncludeTrailingPathDelimiter(catalogFolder) + QStringLiteral("images/")
        + QString::number(partId) + QLatin1Char('/') + fileName;
}

// The extra "model" level keeps model 42 apart from part 42, whose folder is a bare number.
QString ModelPicturePath(const QString &catalogFolder, int modelId, const QString &fileName)
{
    return IncludeTrailingPathDelimiter(catalogFolder) + QStringLiteral("images/model/")
        + QString::number(modelId) + QLatin1Char('/') + fileName;
}
