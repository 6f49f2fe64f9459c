// CatalogSchemaProblemQt: whether an open catalogue has the tables and columns the program reads.
#pragma once

#include <QString>

class TDatabase;

// lookup::CatalogSchemaProblem on the window's connection: the first table or column that the
// program reads and `db` lacks ("Part.LookupName"), or SQLite's text when the schema itself
// cannot be read; empty when everything is there.
QString CatalogSchemaProblemQt(TDatabase &db);
