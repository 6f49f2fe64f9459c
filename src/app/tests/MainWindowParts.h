// DetailPanelOf, ResultGridOf, StatusBarOf: the main window's controls the tests use most, found
// by their object names as a user finds them on the screen; Control: one of the navigation
// panels'.
#pragma once

#include "details/PartDetailPanel.h"
#include "navigation/NavigationPanels.h"
#include "widgets/IdComboBox.h"

#include <QStatusBar>
#include <QTableView>

inline TPartDetailPanel *DetailPanelOf(const QObject &window)
{
    return window.findChild<TPartDetailPanel *>(QStringLiteral("DetailPanel"));
}

inline QTableView *ResultGridOf(const QObject &window)
{
    return window.findChild<QTableView *>(QStringLiteral("ResultGrid"));
}

inline QStatusBar *StatusBarOf(const QObject &window)
{
    return window.findChild<QStatusBar *>(QStringLiteral("StatusBar"));
}

// A control of the navigation panels by its object name, wherever the panels are shown.
template<class T = TIdComboBox> T *Control(const TNavigationPanels &panels, const char *name)
{
    return panels.findControl<T>(QString::fromLatin1(name));
}
