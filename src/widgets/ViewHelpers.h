// InstallTruncatedCellTips, InstallWheelGuard, InstallEnterConfirms, CopyHintsToToolTips: small
// behaviours added to existing controls.
#pragma once

#include <QString>

class QAbstractButton;
class QModelIndex;
class QAbstractItemView;
class QAbstractScrollArea;
class QComboBox;
class QWidget;

// A cell whose text does not fit its column (or holds a line break) shows its full text as a
// tool tip; cells that fit show none.
void InstallTruncatedCellTips(QAbstractItemView *view);
// The tool tip such a view shows for a cell: its full text when it does not fit, else empty.
QString TruncatedCellTip(const QAbstractItemView *view, const QModelIndex &index);

// The wheel over a drop-down list or a spin box inside `area` scrolls `scroller` unless that
// control has the keyboard focus; the wheel gives such a control no focus either.
void InstallWheelGuard(QWidget *area, QAbstractScrollArea *scroller);

// Enter in the edit box of a typed list whose text already names the selected item clicks
// `ok` (when enabled); other texts go on to the list's own Enter handling.
void InstallEnterConfirms(QComboBox *list, QAbstractButton *ok);

// Every control under `root` that has a status-bar hint but no tool tip shows that hint as its
// tool tip as well, as the hint stands when the tip is shown.
void CopyHintsToToolTips(QWidget *root);
