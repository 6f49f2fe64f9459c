// TPartDetailQueries: the catalogue reads of the part detail panel; SizeSearchHintStatement and
// VendorListStatement: the statements of the size-search hints and the splash window's vendor list.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

class TDatabase;
class TQuery;

// The queries the part detail panel reads a part through, each made with its statement on the
// catalogue connection. The parameters are bound by the panel before each opening.
class TPartDetailQueries
{
public:
    // The part's texts are read in the language whose column prefix is given.
    TPartDetailQueries(TDatabase &catalog, const QString &languagePrefix);
    ~TPartDetailQueries();
    TPartDetailQueries(const TPartDetailQueries &) = delete;
    TPartDetailQueries &operator=(const TPartDetailQueries &) = delete;

    // Reads the part's texts in another language from the next opening on.
    void SetLanguage(const QString &languagePrefix);

    // The part's name, description, code, pictures and vendor, and the photo of a model
    // (:Part, :Model).
    TQuery &Part() const { return *m_part; }
    // The part's stored OEM list (:Part).
    TQuery &OemList() const { return *m_oemList; }
    // The part's related part (:Part).
    TQuery &RelatedPart() const { return *m_relatedPart; }
    // The categories with a property kind (SubGroup_ID, Special); opened once per catalogue.
    TQuery &CategoryKinds() const { return *m_categoryKinds; }
    // The cars the part fits (:Part): their IDs, and the names of the CarNameFields filled from
    // the name look-ups, which must be open (OpenNameLookups) when it opens.
    TQuery &CarCompatibility() const { return *m_carCompatibility; }
    // The vendor's text links of the part (:Part, :Vendor).
    TQuery &TextCompatibility() const { return *m_textCompatibility; }

    // The names of the car compatibility, in the order of its columns: make, model, body,
    // engine, transmission.
    static QStringList CarNameFields();
    // Opens the name look-ups that are closed and takes their names.
    void OpenNameLookups();
    // Closes every query, the look-ups included.
    void CloseAll();

private:
    void fillCarNames(TQuery &query);

    std::unique_ptr<TQuery> m_part;
    std::unique_ptr<TQuery> m_oemList;
    std::unique_ptr<TQuery> m_relatedPart;
    std::unique_ptr<TQuery> m_categoryKinds;
    std::unique_ptr<TQuery> m_carCompatibility;
    std::unique_ptr<TQuery> m_textCompatibility;
    static constexpr int kLookupCount = 5;
    std::unique_ptr<TQuery> m_nameLookups[kLookupCount];
    QHash<qint64, QString> m_names[kLookupCount];
};

// The categories of a property kind (:Special) with their names in the language of the prefix,
// by name.
QString SizeSearchHintStatement(const QString &languagePrefix);

// The splash window's vendor list.
QString VendorListStatement();
