// RunFindCommand: dravok-find, the catalogue search from the command line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// dravok-find: the search of the catalogue from the command line, on the look-up layer alone
// (no Qt). `arguments` excludes the program name and is UTF-8. Rows go to `out`, messages to
// `err`. Exit codes: 0 done (with rows or none), 1 the search itself failed, 2 bad arguments or
// a catalogue that does not open.
int RunFindCommand(const std::vector<std::string> &arguments, FILE *out, FILE *err);
