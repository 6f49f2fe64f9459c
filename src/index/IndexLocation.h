// TCatalogIdentity, ReadCatalogIdentity, SearchIndexCacheFolder, SearchIndexFileFor,
// MakeCacheFolder: which catalogue an index belongs to and where it is kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace partindex {

// What tells one catalogue file from another, cheaply and without trusting its name: size,
// modification time, file number, and a digest of its first and last 64 KiB (SQLite's header with
// its change counter, the schema, and the last pages written). A catalogue replaced by a data
// update, or another one copied over it, differs in at least one of them.
struct TCatalogIdentity
{
    int64_t Size = 0;
    int64_t ModifiedNs = 0;
    uint64_t Device = 0;
    uint64_t Inode = 0;
    uint64_t Digest = 0;

    // One line of text, as the index's own table stores it.
    std::string Text() const;
    bool operator==(const TCatalogIdentity &) const = default;
};

// None when the file cannot be read.
std::optional<TCatalogIdentity> ReadCatalogIdentity(const std::string &catalogFile);

// The user's cache folder for indexes: $XDG_CACHE_HOME/Dravok, or ~/.cache/Dravok when it is
// unset or not absolute. Not created here.
std::string SearchIndexCacheFolder();

// The index file of a catalogue file in `cacheFolder`: one name per catalogue path, so that a
// replaced catalogue rebuilds its index in place instead of leaving old ones behind.
std::string SearchIndexFileFor(const std::string &cacheFolder, const std::string &catalogFile);

// Creates `folder` and its parents; false with the reason in `error` when it cannot be created
// or written.
bool MakeCacheFolder(const std::string &folder, std::string &error);

} // namespace partindex
