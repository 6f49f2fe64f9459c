// TCatalogBuilder: writes a new catalogue file, with its rows TPartRow, TPartCompatRow,
// TTextCompatRow and TTolerance, and ECatalogBuildException; plus the column helpers
// QuotedPictureName, CatalogLookupText, OemHashKey and the picture paths of a catalogue folder.
#pragma once

#include "core/Exceptions.h"

#include <QString>
#include <memory>
#include <optional>

DRAVOK_DECLARE_EXCEPTION(ECatalogBuildException, EComCodeException)

namespace lookup {
class TOemHasher;
}

// Plus and minus tolerance of one dimension in an accuracy table.
struct TTolerance
{
    double plus = 0;
    double minus = 0;
};

struct TPartRow
{
    int id = 0; // 0: the next free ID
    int vendor = 0;
    QString code;
    QString name; // Russian
    QString engName;
    std::optional<QString> description;
    std::optional<QString> engDescription;
    // Search forms; when absent they are made from both languages with CatalogLookupText.
    std::optional<QString> lookupName;
    std::optional<QString> lookupDescription;
    // Stored as given; a real catalogue holds QuotedPictureName(file name).
    std::optional<QString> photo;
    std::optional<QString> scheme;
};

// One car a part fits; an absent column is stored as NULL (matches any value).
struct TPartCompatRow
{
    int part = 0;
    int group = 0;
    std::optional<int> subGroup;
    std::optional<int> mark;
    std::optional<int> model;
    std::optional<int> body;
    std::optional<int> engine;
    std::optional<int> transmission;
    std::optional<int> begin;
    std::optional<int> end;
};

struct TTextCompatRow
{
    int part = 0;
    int vendor = 0;
    int group = 0;
    std::optional<int> subGroup;
    QString textLink; // may hold line breaks
    std::optional<int> model;
};

// Writes a new catalogue file: the whole schema, then rows table by table through prepared
// statements with bound values, all in one transaction. Nothing is visible in the file until
// finish(); a builder destroyed before finish() removes the file again, so a failed build never
// leaves a half-written catalogue behind. The file must not exist yet.
//
// The add functions of tables with an ID take an optional explicit ID (0: one above the highest
// so far) and return the ID used.
class TCatalogBuilder
{
public:
    explicit TCatalogBuilder(const QString &filePath);
    ~TCatalogBuilder();
    TCatalogBuilder(const TCatalogBuilder &) = delete;
    TCatalogBuilder &operator=(const TCatalogBuilder &) = delete;

    const QString &filePath() const;

    // Creates the indexes, gathers the planner statistics, commits and closes the file.
    void finish();

    int addVendor(const QString &name, int id = 0);
    int addGroup(const QString &name, std::optional<int> special = std::nullopt, int id = 0);
    void addVG(int vendor, int group, int compatType);
    int addSubGroup(const QString &name, const QString &engName,
                    std::optional<int> special = std::nullopt, int id = 0);

    int addMark(const QString &name, int bodyBased = 0, int producer = 0, int id = 0);
    int addModel(int mark, const QString &name, const std::optional<QString> &photo = std::nullopt,
                 int id = 0);
    int addBody(int mark, const QString &name, int id = 0);
    void addModelBody(int model, int body);
    int addEngine(int mark, const QString &name, int id = 0);
    void addEngineModelBody(int engine, std::optional<int> model, std::optional<int> body);
    int addTransmission(int mark, const QString &name, int id = 0);

    int addPart(const TPartRow &row);
    void addOEMRelated(int part, const QString &oemList);
    // The OEM number as typed ("1K0 407 271 AK"); the row holds the hash key of its normalised
    // form, which is returned. Throws when nothing of the number survives normalisation.
    qint32 addOEM(const QString &typedOem, const std::optional<QString> &tail = std::nullopt);
    qint32 addOemPart(int part, const QString &typedOem);
    // The same with a hash key computed beforehand (see OemHashKey).
    void addOEMKey(qint32 key, const std::optional<QString> &tail = std::nullopt);
    void addOemPartKey(int part, qint32 key);
    void addPartRelation(int part, int relPart);

    void addPartCompat(const TPartCompatRow &row);
    void addTextCompat(const TTextCompatRow &row);

    void addOptionsJoint(int part, int type, int a, double b, int c);
    void addOptionsArmBush(int part, int type, double a, double b, double c, double d);
    void addOptionsBearing(int part, int type, double a, double b, double c,
                           std::optional<double> d);
    void addOptionsPistonCylinder(int part, double a, double b, double c, double d, double e);
    void addOptionsBrakePad(int part, double a, double b, double c);

    void addJointAccuracy(int type, TTolerance a, TTolerance b, TTolerance c);
    void addArmBushAccuracy(int type, TTolerance a, TTolerance b, TTolerance c, TTolerance d);
    void addBearingAccuracy(int type, TTolerance a, TTolerance b, TTolerance c, TTolerance d);
    void addPistonCylinderAccuracy(TTolerance a, TTolerance b, TTolerance c, TTolerance d,
                                   TTolerance e);
    void addBrakePadAccuracy(TTolerance a, TTolerance b, TTolerance c);

    // Runs a statement written by the caller itself, for rows the helpers do not make (a test
    // that needs a text in an integer column, say). Never pass outside text here.
    void execute(const QString &sql);

private:
    struct TImpl;
    std::unique_ptr<TImpl> d;
};

// The value of a Photo or Scheme column for a picture file: the name in double quotes.
QString QuotedPictureName(const QString &fileName);

// The search form of a text, as the code and name search matches it: every word reduced to
// "#", "-", digits, Latin and basic Cyrillic letters (Ё as Е), upper-cased, words joined by
// one blank.
QString CatalogLookupText(const QString &text);

// The key OEM.OEM and OemPart.OEM hold for an OEM number as typed: the search hash of its
// normalised form. Throws ECatalogBuildException when the normalised form is empty.
qint32 OemHashKey(const QString &typedOem);
// The same with a hasher of the caller's (one per thread: a hasher is not re-entrant).
qint32 OemHashKey(lookup::TOemHasher &hasher, const QString &typedOem);

// Picture files of a catalogue folder: images/<part>/<file> and images/model/<model>/<file>.
QString PartPicturePath(const QString &catalogFolder, int partId, const QString &fileName);
QString ModelPicturePath(const QString &catalogFolder, int modelId, const QString &fileName);
