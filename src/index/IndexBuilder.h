// TIndexBuildRequest, BuildSearchIndex, PrepareSearchIndex: writing a catalogue's search index.
#pragma once

#include "index/IndexState.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace partindex {

struct TIndexBuildRequest
{
    std::string CatalogFile; // the catalogue's database file
    std::string IndexFile; // where the index goes (see SearchIndexFileFor)
    std::string SqliteLibraryFile; // the program folder's SQLite library; empty: the system's
    // Called on the building thread about every fiftieth of the work, and at its start and end:
    // `done` of `total` steps, two per part of the catalogue (read, then written in list order).
    std::function<void(int64_t done, int64_t total)> Progress;
    // Checked often, from the building thread; set it from any thread to stop the build.
    const std::atomic<bool> *Cancel = nullptr;
};

struct TIndexBuildOutcome
{
    TIndexStatus Status; // Ready, NoCatalogue, NoCacheFolder, Cancelled or Failed
    int64_t Parts = 0;
};

// Reads the whole catalogue into a new index file: written under a temporary name in the index's
// folder and renamed over IndexFile only when complete, so that a build that is killed, cancelled
// or fails leaves the old index (or none), never half a one. Runs on the calling thread with
// connections of its own: any worker thread will do. Never throws.
TIndexBuildOutcome BuildSearchIndex(const TIndexBuildRequest &request);

// The index of the request's catalogue made usable: its folder created, then inspected, then
// built when it is missing, damaged, of another version or of another catalogue (when `build`
// allows it; otherwise that state is returned). Ready means TSearchIndex::Open will succeed
// unless the files change in between. Never throws.
TIndexStatus PrepareSearchIndex(const TIndexBuildRequest &request, bool build);

} // namespace partindex
