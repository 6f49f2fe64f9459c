// TAnywhereArguments, RunFindAnywhere: dravok-find --anywhere, the look-up across every vendor
// and group through the catalogue's search index.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

struct TAnywhereArguments
{
    std::string CatalogFile; // the catalogue's database file, absolute
    std::string Text; // as typed
    std::string LanguagePrefix; // "Eng" or ""
    std::string IndexFile; // empty: the one of the cache folder the program uses
    bool Json = false;
    bool Build = true; // false: refuse instead of building a missing or unusable index
    size_t Limit = 0; // rows at most
};

// Prints the rows (TSV with a header line, or a JSON object with the total and the rows); builds
// the index first when it is missing, damaged, of another version or of another catalogue,
// saying so on `err`. Exit codes: 0 done, 1 the index cannot be had or the look-up failed, 2 no
// usable index and building it not allowed.
int RunFindAnywhere(const TAnywhereArguments &arguments, FILE *out, FILE *err);
