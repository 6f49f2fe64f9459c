// RunFindCommand: dravok-find, the catalogue search from the command line.
#pragma once

#include <QStringList>
#include <cstdio>

// dravok-find: the search of the catalogue from the command line. `arguments` excludes the
// program name. Rows go to `out`, messages to `err`. Exit codes: 0 done (with rows or none),
// 1 the search itself failed, 2 bad arguments or a catalogue that does not open.
int RunFindCommand(const QStringList &arguments, FILE *out, FILE *err);
