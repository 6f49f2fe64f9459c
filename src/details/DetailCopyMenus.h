// InstallDetailCopyMenus: the copy commands of the detail panel's OEM and compatibility lists.
#pragma once

#include <QString>
#include <functional>

class TPartDetailPanel;

// Gives the OEM list, the text-link list and the compatibility grid of the panel a context
// menu with "Copy code" (the part's code), "Copy OEM numbers" (the selected numbers, or all),
// "Copy row" (the selected rows, tab-separated, with the column titles when several grid rows
// are selected; also Ctrl+C) and, on the OEM list, the look-up of the selected number in all
// brands through `findInAllBrands`. Truncated entries show their full text as a tool tip.
void InstallDetailCopyMenus(TPartDetailPanel *panel,
                            const std::function<void(const QString &oem)> &findInAllBrands);
