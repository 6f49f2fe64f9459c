// TWorkerSearchIndex: the search index the search worker's statements use, opened on the
// worker's thread for the catalogue it reads.
#pragma once

#include "search/SearchStatement.h"

#include <QString>
#include <memory>
#include <mutex>
#include <string>

class TDatabase;

namespace partindex {
class TSearchIndex;
}

// The code and name filters of the main search answered by the catalogue's search index where it
// answers them exactly: the index file is set from any thread (when a build has made it ready),
// opened and queried on the worker's thread only, and interrupted from any thread.
class TWorkerSearchIndex
{
public:
    TWorkerSearchIndex();
    ~TWorkerSearchIndex();
    TWorkerSearchIndex(const TWorkerSearchIndex &) = delete;
    TWorkerSearchIndex &operator=(const TWorkerSearchIndex &) = delete;

    // The index file to use from the next statement on; empty: none (any thread). The same file
    // again reopens it (it was rebuilt).
    void SetIndexFile(const std::string &indexFile);
    // Stops a running look-up of the index (any thread); the statement then falls back.
    void Interrupt();

    // The statement of `criteria` for the catalogue file `catalogPath` as opened for the
    // `opening`th time (a catalogue reopened may have been replaced: the index is checked again),
    // its code and name filters answered by the index when it is present, belongs to that
    // catalogue and can answer them (SQLite's plans on `db`, the connection to that catalogue
    // that will run it, decide: see partindex::BuildIndexedSearchStatement); otherwise `plain`,
    // the statement built without the index. Either way the same rows in the same order. Worker
    // thread. `usedIndex` (optional) says whether the index was used.
    TSearchStatement Statement(const lookup::SearchCriteria &criteria,
                               const QString &languagePrefix, const QString &catalogPath,
                               quint64 opening, TDatabase &db, const TSearchStatement &plain,
                               bool *usedIndex = nullptr);

private:
    std::mutex m_mutex; // guards m_file, m_generation and the pointer m_index (not its queries)
    std::string m_file;
    unsigned m_generation = 0;
    // The worker's own: the opened index and what it was opened for.
    std::unique_ptr<partindex::TSearchIndex> m_index;
    unsigned m_openedGeneration = ~0U;
    std::string m_openedCatalog;
    quint64 m_openedOpening = 0;
    std::unique_ptr<lookup::TOemHasher> m_hasher;
};
