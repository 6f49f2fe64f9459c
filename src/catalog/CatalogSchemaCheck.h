// CatalogSchemaProblem: whether an open catalogue has the tables and columns the program reads.
#pragma once

#include <QString>

class TDatabase;

// The first table or column that the program reads and `db` lacks ("Part.LookupName"), or
// SQLite's text when the schema itself cannot be read; empty when everything is there.
QString CatalogSchemaProblem(TDatabase &db);
