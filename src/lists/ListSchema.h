// kListSchemaVersion, kListApplicationId, TListMigrationStep, ListMigrationSteps: the layout of
// lists.sqb and the steps that bring an older file up to it.
#pragma once

#include <QStringList>
#include <cstdint>
#include <vector>

// PRAGMA application_id of lists.sqb ("DrLs"): a SQLite file without it is not ours.
inline constexpr int32_t kListApplicationId = 0x44724C73;

// One step from schema version `fromVersion` to fromVersion + 1. Its statements run in one
// transaction with the new PRAGMA user_version, so a file is always at one version or the next.
// A new, empty file is at version 0.
struct TListMigrationStep
{
    int fromVersion;
    QStringList statements;
};

// Every step, in order; the last one's fromVersion + 1 is kListSchemaVersion.
const std::vector<TListMigrationStep> &ListMigrationSteps();

// The version the program writes. A file with a higher one is a newer program's and is left alone.
inline constexpr int kListSchemaVersion = 1;

// The tables a file of kListSchemaVersion must hold.
QStringList ListSchemaTables();
