// TMainWindow: the main window, owning the catalogue and user databases and running the start-up
// sequence; TMainWindowSeams are its test hooks; AddQueryField gives a query its fields.
#pragma once

#include "catalog/Database.h"
#include "catalog/Query.h"
#include "core/MainState.h"
#include "dialogs/FeedbackDialog.h"
#include "lookup/LookupCriteria.h"
#include "splash/SplashForm.h"
#include "splash/SplashHost.h"
#include "update/DataUpdate.h"
#include "update/SelfUpdate.h"

#include <chrono>

#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QScrollArea;
class QSplitter;
class QStatusBar;
class QTableView;
class TQueryModel;
class TNavigationPanels;
class TCarCascade;
class TResultTools;
class TPartDetailPanel;
class TIdComboBox;
class TSearchScheduler;
class QPrinter;
class TOemLookupWindow;
class QVBoxLayout;
struct TDetailHost;

// Gives a query a field of the given kind before its text is set; the existing field when the
// query has one already. An unknown kind fails with "Field '%s' is of an unknown type".
int AddQueryField(const QString &name, TQuery &query, bool calculated, int size, TFieldKind kind);

// What tests put in place of a person, a dialog or the end of the process; empty members: the
// real thing. Set before FormCreate.
struct TMainWindowSeams
{
    // Answers the splash window without a person: called once the window is up.
    std::function<void(TSplashForm &)> onSplashShown;
    // The splash window's countdown timing (tests shorten it).
    TSplashTiming splashTiming;
    // The quiet period of the search scheduler (tests shorten it).
    std::chrono::milliseconds searchQuietPeriod {1000};
    // Ends the process once the session is handed over to the next one; empty: the shutdown
    // clean-up and the end of the process.
    std::function<void()> endProcess;
    // Called by the look-up dialog opening instead of running it modally.
    std::function<void(TOemLookupWindow &)> onOemLookupShown;
    // Called by the print command instead of the print dialog; true prints.
    std::function<bool(QPrinter &)> printDialogOverride;
    // Called by the export command instead of the file dialog.
    std::function<QString()> exportFileOverride;
};

// The main window: owner of the catalogue and user database connections, the result query and
// the main window state, and the spine of the start-up sequence. Its controls are found by their
// object names (findChild), its tools through resultTools().
class TMainWindow : public QMainWindow, public TSplashHost
{
    Q_OBJECT
public:
    explicit TMainWindow(QWidget *parent = nullptr);
    ~TMainWindow() override;

    // The test hooks; set before FormCreate.
    TMainWindowSeams &seams() { return m_seams; }

    // The main window's creation (choice of language, settings, long-lived objects, statement
    // texts). Separate from the constructor so it runs with the environment the caller set up.
    void FormCreate();
    // The navigation form's creation: its tool panels move into the navigation area, then the
    // start-up sequence runs. The form stays hidden and keeps owning the panels.
    void NavigationFormCreate(TNavigationPanels *nf);
    // The About window, created by the entry point after the first start-up sequence.
    void SetAboutForm(QDialog *about);
    // The feedback dialog, created after the About window; the detail panel's feedback
    // command opens it.
    void SetFeedbackForm(QDialog *feedback);
    // What the feedback dialog reads: the detail panel's part and the chosen vendor.
    TFeedbackSource FeedbackSource() const;

    // True once the start-up sequence has asked the application to end (Cancel, or a catalogue
    // that does not open); the main window is then never shown.
    bool terminating() const { return m_terminating; }
    // True when the last start-up sequence ended with a choice and the window is to be shown.
    bool mainWindowToBeShown() const { return m_showMainWindow; }
    // The splash window of the running start-up sequence, if any.
    TSplashForm *splash() const { return m_splash.get(); }

    // The catalogue and user database connections, the result list's query and the state of
    // the navigation (tests set up a state directly).
    TDatabase &catalog() { return CatalogDB; }
    TDatabase &userDatabase() { return UserDB; }
    const TQuery &resultQuery() const { return ResultQuery; }
    TMainState &state() { return State; }
    const TMainState &state() const { return State; }
    // The cascade of the navigation lists and their queries, and the result list's tools.
    const TCarCascade &carCascade() const { return *m_cascade; }
    TResultTools &resultTools() { return *m_tools; }
    const TResultTools &resultTools() const { return *m_tools; }

    // Arranges the navigation area for a layout mode: stacks the allowed tool panels that the
    // user has not hidden, and shows the navigation area when one of them is visible.
    void ApplyLayout(int mode, bool forced);
    // View menu: toggles a panel's visibility setting; the reset deletes every layout setting.
    void TogglePanel(QWidget *panel);
    void ResetViewLayout();
    // The related-part jump's code filter; a search that then lists nothing says that the part
    // is not in the chosen vendor and group.
    void JumpToRelatedCode(const QString &code);
    // Puts every navigation choice back to "All", empties the filters and searches once.
    void ResetNavigation();

    // Asks for a search; how many times one was asked for and how many ran (rows shown, or
    // failed).
    void RequestSearch();
    int searchRequests() const { return m_searchRequests; }
    int searchesRun() const { return m_searchesRun; }
    TSearchScheduler *searchScheduler() const { return m_search.get(); }
    // The selections of one search, read from the navigation controls at this moment.
    lookup::SearchCriteria CurrentSearchCriteria() const;

    // File menu commands.
    void ShiftGroupActionExecute();
    void ChangeUserActionExecute();

    // Closing: the catalogue's end, then the release of everything else.
    void FormPreClose();
    void ReleaseResources();
    bool formPreCloseDone() const { return m_preClosed; }
    bool resourcesReleased() const { return m_released; }
    // The order in which closing ran its two steps, for the checks of closing.
    const QStringList &closingTrace() const { return m_closingTrace; }

    // The result grid's code, vendor and name columns have designed widths; the others fit.
    static constexpr int kFixedGridColumns = 3;
    // A fixed column's designed width, or its translated title's when that is wider.
    int DefaultColumnWidth(int column) const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    friend class TResultTools; // the result list's tools work on the window's controls

    // TSplashHost
    TGroupChoice &GroupChoice() override { return State; }
    TDatabase &CatalogConnection() override { return CatalogDB; }
    bool OpenCatalog() override;
    bool ChangingGroup() const override { return State.ChangingGroup; }
    void SetChangingGroup(bool changing) override { State.ChangingGroup = changing; }
    void TerminateApplication() override;
    bool SetUpLoginPanel(TSplashForm &splash) override;
    void RunDataUpdate(TUpdatePanel &panel) override;
    bool EnsureSession(int mode) override;
    void RememberUser() override;
    // What the data update needs of this window: the user database around the library's copy.
    TDataUpdateHooks DataUpdateHooks();
    // What the self-update needs of this window; its panel is the splash window's.
    TSelfUpdateHooks SelfUpdateHooks(TUpdatePanel &panel);

    // Who asked for the start-up sequence.
    enum class TCaller { NavigationForm, ChangeUser, ChangeGroup };
    void FormPostCreate(TCaller caller);
    bool WaitForSplashChoice();

    // Places one tool panel after `previous`; returns it when it is now visible, else `previous`.
    QWidget *StackToolPanel(QWidget *panel, QWidget *previous, bool allowed);
    // The car panel of the current mode.
    QWidget *ActiveCarPanel() const;
    // Asks the detail panel to show a part (-1: clear it), then lays the window out for it.
    void ShowPartDetails(int partId, int subGroupId, int modelId);

    void BuildWindow();
    void BuildNavigationArea();
    void BuildWorkspace();
    void BuildResultList(QVBoxLayout *layout, QWidget *parent);
    void BuildInformationArea(QVBoxLayout *layout, QWidget *parent);
    TDetailHost DetailHost();
    // Empties the text and property filter fields and asks for a search.
    void ClearFiltersAndSearch();
    void BuildMenus();
    void InstallStatementTexts();
    void UpdateActions();
    void FillSortChoices();
    void BuildViewMenu(QMenu *view);
    void HideNavigation();
    void ResultQueryAfterScroll();
    void ShowCurrentPart();
    int CurrentPartId() const;
    void UpdateViewActions();
    void CreateSearchScheduler();
    void SetResultPanelsBusy(bool busy);
    void SetInformationBusy(bool busy);
    // Sizes the detail panel's content to the visible workspace (after a load or a resize).
    void FitDetailPanel();

    TMainWindowSeams m_seams;
    TMainState State;
    TDatabase CatalogDB {QStringLiteral("CatalogDB")};
    TDatabase UserDB {QStringLiteral("UserDB")};
    TQuery ResultQuery;

    QAction *ShiftGroupAction = nullptr;
    QAction *ChangeUserAction = nullptr;
    QAction *ExitAction = nullptr;
    QAction *AboutAction = nullptr;
    // The feedback command of the detail panel's button: never offered (hidden by every
    // update, in no menu), so the dialog is kept for a later release.
    QAction *DetErrorAction = nullptr;
    QAction *SortPanelAction = nullptr;
    QAction *CarNavFakeAction = nullptr;
    QAction *CarNavPaneAction = nullptr;
    QAction *FilterAction = nullptr;
    QAction *FilterJointAction = nullptr;
    QAction *FilterArmBushAction = nullptr;
    QAction *FilterBearingAction = nullptr;
    QAction *FilterCylinderPistonAction = nullptr;
    QAction *FilterBrakePadAction = nullptr;
    QAction *VisResetAction = nullptr;

    // The window's parts, by the names the panels and the layout use.
    QWidget *NavPanel = nullptr;
    QScrollArea *NavScrollBox = nullptr;
    QSplitter *MainSplitter = nullptr;
    QWidget *WorkSpace = nullptr;
    QWidget *DetailPaneToolPanel = nullptr;
    QSplitter *DetailSplitter = nullptr;
    QWidget *ViewSpace = nullptr;
    QWidget *WSPanel = nullptr;
    QScrollArea *WSScrollBox = nullptr;
    QWidget *BoundingPanel = nullptr;
    TPartDetailPanel *DetailPanel = nullptr;
    QTableView *ResultGrid = nullptr;
    QStatusBar *StatusBar = nullptr;

    // The navigation form whose tool panels are stacked here, and the cascade of its lists.
    TNavigationPanels *m_navigation = nullptr;
    std::unique_ptr<TCarCascade> m_cascade;
    std::unique_ptr<TResultTools> m_tools;
    TQueryModel *m_resultModel = nullptr;
    QDialog *m_about = nullptr;
    QDialog *m_feedback = nullptr;
    QString m_relatedJumpCode; // code set by the related-part jump, until its search has run
    int m_searchRequests = 0;
    int m_searchesRun = 0;
    std::unique_ptr<TSearchScheduler> m_search;
    bool m_preClosed = false;
    bool m_released = false;
    std::unique_ptr<TSplashForm> m_splash;
    bool m_terminating = false;
    bool m_showMainWindow = false;
    QStringList m_closingTrace;
};
