// TTableDef, TColumnDef: one table of the catalogue and its columns; CatalogTables() lists them
// for the builder.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The catalogue schema as data: one description drives the CREATE TABLE texts, the INSERT
// statements of the builder and the documentation of the command.

struct TColumnDef
{
    const char *name;
    // Declared type and constraints, e.g. "INTEGER NOT NULL". The declared type matters: the
    // arm bush and bearing queries compare [Type] with a quoted text, which only works against a
    // column of INTEGER affinity.
    const char *declaration;
};

struct TTableDef
{
    const char *name;
    std::vector<TColumnDef> columns;
    const char *tableConstraint = nullptr; // e.g. a composite primary key
};

// Every table of the catalogue in a fixed order (the order the builder creates them in).
const std::vector<TTableDef> &CatalogTables();

// The table description by name; throws std::out_of_range for an unknown name.
const TTableDef &CatalogTable(const char *name);

// "CREATE TABLE [Name] (...)" with every identifier in square brackets.
QString CreateTableStatement(const TTableDef &table);

// "INSERT INTO [Name] ([a], [b]) VALUES (?, ?)" over all columns in their order.
QString InsertStatement(const TTableDef &table);

// The indexes a catalogue carries for the queries of the program: the car cascade, the search
// joins and filters, the detail panel and the compatibility list. Created after the rows.
const QStringList &CatalogIndexStatements();
