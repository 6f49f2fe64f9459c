// Setting::Def table: every settings value with its type, key and default; the tool panels.
#pragma once

#include <QString>
#include <array>

// Every value the program keeps in its two settings keys, with its type, its key and its
// fixed default. Defaults that depend on the machine (a folder, the first list item) are
// marked computed and supplied by the caller. Code names values through this table only.
namespace Setting {

enum class Type { Text, Integer };
enum class Key { Machine, User };

struct Def
{
    const char *name;
    Type type;
    Key key;
    int intDefault; // for Integer values
    bool computedDefault; // true: the caller supplies the default
};

// Machine-wide key, written by the installer.
inline constexpr Def ApplicationPath {"Application.Path", Type::Text, Key::Machine, 0, true};
inline constexpr Def UserDBPath {"UserDB.Path", Type::Text, Key::Machine, 0, true};
inline constexpr Def ApplicationURL {"Application.URL", Type::Text, Key::Machine, 0, false};
inline constexpr Def DisableUpdates {"DisableUpdates", Type::Integer, Key::Machine, 0, false};
inline constexpr Def KeepExe {"KeepExe", Type::Integer, Key::Machine, 0, false};

// Per-user key, written by the program.
inline constexpr Def LastUpdate {"LastUpdate", Type::Text, Key::User, 0, false};
inline constexpr Def SelectedVendor {"SelectedVendor", Type::Integer, Key::User, 0, true};
inline constexpr Def SelectedGroup {"SelectedGroup", Type::Integer, Key::User, 0, true};
inline constexpr Def SelectedUser {"SelectedUser", Type::Integer, Key::User, 0, false};
inline constexpr Def NavPanelWidth {"NavPanel.Width", Type::Integer, Key::User, 0, false};
inline constexpr Def DetailSplitterHeight {"DetailSplitter.Height", Type::Integer, Key::User, 0,
                                           false};
// The main window as the user left it: its normal place and size, whether it was maximised
// (default 1: the window opens maximised), the result columns' widths ("110,100,300", the last
// column takes the rest) and the result list's height (0: as designed).
inline constexpr Def MainWindowLeft {"MainForm.Left", Type::Integer, Key::User, 0, false};
inline constexpr Def MainWindowTop {"MainForm.Top", Type::Integer, Key::User, 0, false};
inline constexpr Def MainWindowWidth {"MainForm.Width", Type::Integer, Key::User, 0, false};
inline constexpr Def MainWindowHeight {"MainForm.Height", Type::Integer, Key::User, 0, false};
inline constexpr Def MainWindowMaximized {"MainForm.Maximized", Type::Integer, Key::User, 1, false};
inline constexpr Def ResultGridColumns {"DetListGrid.Columns", Type::Text, Key::User, 0, false};
inline constexpr Def DetailPaneHeight {"DetailPaneToolPanel.Height", Type::Integer, Key::User, 0,
                                       false};
// The customer list's tool panel beside the detail panel: shown (default 1) and its width
// (0: as designed).
inline constexpr Def CustomerListVisible {"CustomerListToolPanel.Visible", Type::Integer, Key::User,
                                          1, false};
inline constexpr Def CustomerListWidth {"CustomerListToolPanel.Width", Type::Integer, Key::User, 0,
                                        false};

// The ID of the sort choice the user made last (default 1: by code).
inline constexpr Def SortOrder {"SortComboBox.SortOrder", Type::Integer, Key::User, 1, false};

// "<tool panel name>.Visible", 0 or 1, default 1: one per navigation tool panel.
inline constexpr int PanelVisibleDefault = 1;
inline QString PanelVisibleName(const QString &panelName)
{
    return panelName + QStringLiteral(".Visible");
}

// The nine navigation tool panels (both car panels included), in their stacking order.
inline constexpr std::array<const char *, 9> ToolPanelNames {
    "SortToolPanel",          "CarNavPaneToolPanel",           "CarNavFakeToolPanel",
    "FilterNavPaneToolPanel", "OptJointNavToolPanel",          "OptArmBushNavToolPanel",
    "OptBearingNavToolPanel", "OptCylinderPistonNavToolPanel", "OptBrakePadNavToolPanel"};

inline QString Name(const Def &def)
{
    return QString::fromLatin1(def.name);
}

} // namespace Setting
