// TIndexState, TIndexStatus, IndexStateText: whether a catalogue's search index can be used.
#pragma once

#include <string>

namespace partindex {

enum class TIndexState {
    Ready, // complete, of this version and of this catalogue
    Missing, // none built yet
    Damaged, // not readable as an index
    OtherVersion, // written by another version of the program
    OtherCatalogue, // belongs to another catalogue, or to this one before it was replaced
    NoCacheFolder, // the cache folder cannot be created or written: no index at all
    NoCatalogue, // the catalogue cannot be read
    Cancelled, // a build was cancelled; the old index, if any, is still there
    Failed, // a build failed (disk full, say); the old index, if any, is still there
};

struct TIndexStatus
{
    TIndexState State = TIndexState::Missing;
    std::string Message; // English, for the command's messages and the window's status
};

// Whether an index in this state is rebuilt, rather than reported, before it is used.
inline bool IndexNeedsBuild(TIndexState state)
{
    return state == TIndexState::Missing || state == TIndexState::Damaged
        || state == TIndexState::OtherVersion || state == TIndexState::OtherCatalogue;
}

// One line for a person: "the search index is damaged", ...
std::string IndexStateText(TIndexState state);

} // namespace partindex
