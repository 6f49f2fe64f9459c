// TWorkerSearchIndex: opening the index on the worker and building the statement with it.
#include "search/IndexedSearchRun.h"

#include "catalog/Database.h"
#include "index/IndexedSearch.h"
#include "index/SearchIndex.h"

#include <QFile>

// Answers a search's code and name filters from an index opened on demand, and hands back the
// caller's plain statement whenever the index cannot serve. Other threads only change the file
// name and generation or interrupt; the worker compares the generation, catalogue and opening with
// those it last opened for, and reopens on a difference.
TWorkerSearchIndex::TWorkerSearchIndex()
    : m_hasher(std::make_unique<lookup::TOemHasher>())
{
}

// Defined here because the unique_ptr needs the complete TSearchIndex, which the header only
// forward-declares.
TWorkerSearchIndex::~TWorkerSearchIndex() = default;

void TWorkerSearchIndex::SetIndexFile(const std::string &indexFile)
{
    std::lock_guard lock(m_mutex);
    m_file = indexFile;
    // Counts even when the name is unchanged, so that a file rebuilt in place is reopened.
    ++m_generation;
}

void TWorkerSearchIndex::Interrupt()
{
    // Held through the call, so the worker cannot replace and destroy the index meanwhile.
    std::lock_guard lock(m_mutex);
    if (m_index)
        m_index->Interrupt();
}

TSearchStatement TWorkerSearchIndex::Statement(const lookup::SearchCriteria &criteria,
                                               const QString &languagePrefix,
                                               const QString &catalogPath, quint64 opening,
                                               TDatabase &db, const TSearchStatement &plain,
                                               bool *usedIndex)
{
    if (usedIndex)
        *usedIndex = false;
    // Neither filter has a word: the index has nothing to answer.
    if (criteria.CodeText.empty() && criteria.NameText.empty())
        return plain;
    const std::string catalog = QFile::encodeName(catalogPath).toStdString();
    std::string file;
    unsigned generation = 0;
    {
        std::lock_guard lock(m_mutex);
        file = m_file;
        generation = m_generation;
    }
    // m_openedGeneration starts at ~0U and m_generation at 0, so the first call gets in here.
    if (generation != m_openedGeneration || catalog != m_openedCatalog
        || opening != m_openedOpening) {
        std::unique_ptr<partindex::TSearchIndex> opened;
        if (!file.empty()) {
            partindex::TIndexStatus status;
            opened = partindex::TSearchIndex::Open(nullptr, file, catalog, status);
        }
        std::lock_guard lock(m_mutex);
        m_index = std::move(opened);
        // The generation copied before opening: if SetIndexFile moved it from 3 to 4 meanwhile, 3
        // is stored and the next call reopens. A null result is remembered too, so a failed open
        // is not repeated for each statement.
        m_openedGeneration = generation;
        m_openedCatalog = catalog;
        m_openedOpening = opening;
    }
    if (!m_index)
        return plain;
    // Runs without the mutex, otherwise Interrupt would wait for the very look-up it is to stop.
    try {
        std::vector<std::string> words;
        partindex::TIndexRoad road = partindex::TIndexRoad::Plain;
        const lookup::TStatement statement = partindex::BuildIndexedSearchStatement(
            m_index.get(), db.api(), db.handle(), criteria, languagePrefix.toStdString(),
            LookupHashText(*m_hasher), words, &road);
        if (road == partindex::TIndexRoad::Plain)
            return plain;
        if (usedIndex)
            *usedIndex = true;
        return FromLookupStatement(statement);
    } catch (const lookup::TLookupError &) {
        // Interrupted, or an index or a plan that cannot be read after all: the plain statement
        // answers.
        return plain;
    }
}
