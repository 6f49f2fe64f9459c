// TPartDetailPanel: the detail panel of the part current in the result list (pictures, OEM numbers,
// compatibility, description, jumps); TDetailHost is what it asks of the main window.
#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TDatabase;
class TQuery;
class TPartDetailQueries;
class TQueryModel;
class TImageBox;
class TPictureViewer;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableView;
class QFrame;
class QScrollArea;
class QAction;
class QToolButton;
class QVBoxLayout;

// What the detail panel reads of the main window and the jumps it asks the main window for.
// Every function may be left empty; the panel then skips that step.
struct TDetailHost
{
    // Read when needed (vendor name for the no-picture picture).
    std::function<QString()> SelectedVendorName;
    // The main window's search hold counter: every jump raises it by 2 around the reset.
    std::atomic<int> *SearchHold = nullptr;

    // The result list's OEM text for the part, when its current row is that part; saves a query.
    std::function<std::optional<QString>(int partId)> ResultRowOemList;

    // Jumps. ResetNavigation clears every criterion (its own search request is held off).
    std::function<void()> ResetNavigation;
    std::function<void(const QString &)> SetCodeFilter; // CodeEdit; its change requests a search
    std::function<void(const QString &)> SetOemFilter; // OEMEdit; likewise
    // Selects the first text-link item equal to the text, ignoring case (none when no match),
    // and runs the list's selection handler.
    std::function<void(const QString &)> SelectTextLink;
    // Car lists: when the list is enabled, select the item with this ID (or "All" when none
    // has it) and run its selection handler.
    std::function<void(int)> SetMark;
    std::function<void(int)> SetModel;
    std::function<void(int)> SetBody;
    // Whether the make now current in the navigation lists bodies per make.
    std::function<bool()> CurrentMarkBodyBased;
    std::function<void()> RequestSearch;

    // Looks of the loading and loaded states outside the panel (caption bar, work space).
    std::function<void(bool busy)> SetBusyLook;
    // After every load: the main window runs FitContent when the information page is shown.
    std::function<void()> PartLoaded;
    // A load that failed (an undecodable picture, a catalogue error); the panel is still shown
    // in the loaded state. Unset: the error goes on to the application's error handler.
    std::function<void(const std::exception &)> LoadFailed;
};

// What tests put in place of the panel's timing and of its modal picture viewer.
struct TDetailPanelSeam
{
    int DelayMs = 300; // from the last ShowPart to the load
    // Called by the viewer opening instead of the modal window; unset: the viewer opens.
    std::function<void(const QString &caption, const QString &file)> OpenViewer;
};

// The detail panel of the part current in the result list.
class TPartDetailPanel : public QWidget
{
    Q_OBJECT
public:
    TPartDetailPanel(TDatabase &catalog, TDetailHost host, TDetailPanelSeam seam = {},
                     QWidget *parent = nullptr);
    ~TPartDetailPanel() override;

    // Requests a part; only the last of calls less than the delay apart is loaded.
    // A part ID <= 0 enters the loading state without loading anything.
    void ShowPart(int partId, int subGroupId, int modelId);
    void StopPendingLoad();

    // After each vendor and group choice: the compatibility display (car grid with the name
    // look-ups, or text links of the vendor), the size-search hints and the category kinds.
    void SetCompatibilityMode(bool trueModelMode, int vendorId);
    void LoadSizeSearchHints();
    void OpenSpecialQuery();
    // Before the catalogue closes: stops the timer, closes every query of the panel.
    void CloseQueries();

    // Sizes the scrolled panel holding this one: at least 570 x 500 and wide enough for the
    // pictures.
    void FitContent(int visibleWidth, int visibleHeight, QWidget *boundingPanel) const;

    // The search's busy look of the title and code fields (the loading state has its own).
    void SetBusyLook(bool busy);

    // Read by the feedback dialog and the tests.
    bool Loaded() const { return m_loaded; }
    bool LoadPending() const { return m_timer.isActive(); }
    QString TitleText() const;
    QString CodeText() const;
    QString DescriptionText() const;
    QStringList OemEntries() const;
    QStringList TextLinks() const;
    QString RelatedCode() const { return m_relatedCode; }
    QString SearchHintText() const;
    bool SearchHintVisible() const;
    int PicturesRight() const { return m_picturesRight; }
    const QStringList &PictureFiles() const { return m_pictureFiles; }
    const std::vector<std::pair<QString, int>> &SizeSearchHints() const { return m_hints; }
    int RequestedPartID() const { return m_partId; }
    bool TrueModelMode() const { return m_trueModelMode; }
    bool CompatJumpArmed() const { return m_compatJumpArmed; }

    // The compatibility grid's query (car-table mode); open between loads.
    TQuery *CompatQuery() const { return m_compatQuery; }

    // Jumps, as the double clicks run them.
    void OemListJump();
    void TextLinkJump();
    void CompatGridJump();
    void RelatedPartJump();

    // The viewer the picture clicks open; the panel makes its own when none is given.
    void SetPictureViewer(TPictureViewer *viewer) { m_viewer = viewer; }
    // The main window's feedback command: the title row's button follows its visibility,
    // state and action.
    void SetFeedbackAction(QAction *action);
    // The picture box's viewer opening; false when the box holds no file.
    bool OpenViewer(TImageBox *box);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct TPictureBox;
    void buildLayout();
    void buildTitleRows(QVBoxLayout &root);
    void buildPictureRow(QVBoxLayout &root);
    std::unique_ptr<TPictureBox> makePictureBox(const char *panelName, const char *spacerName,
                                                int spacerWidth, const char *caption, bool related);
    void buildSearchHint(QVBoxLayout &root);
    void buildCompatibilityArea(QVBoxLayout &root);
    void buildCompatGrid(QWidget *holder);
    void buildDescription(QVBoxLayout &root);
    void enterLoadingState();
    void enterLoadedState();
    void loadPart();
    void loadPartSteps();
    void hidePictures();
    void placePictureBox(TPictureBox &box, const QString &path, bool withFallback);
    void fillOemList(QString text);
    void squarePictureBoxes();
    template<typename F> void holdAndReset(F &&then);

    TDatabase &m_db;
    TDetailHost m_host;
    TDetailPanelSeam m_seam;
    std::unique_ptr<TPartDetailQueries> m_queries;
    QTimer m_timer;

    int m_partId = -1;
    int m_subGroupId = -1;
    int m_modelId = -1;
    bool m_loaded = false;
    QStringList m_pictureFiles;
    QString m_relatedCode;
    int m_picturesRight = 0;
    std::vector<std::pair<QString, int>> m_hints;
    bool m_compatJumpArmed = false;
    bool m_trueModelMode = false;

    TQuery *m_compatQuery = nullptr;

    // Controls.
    QLineEdit *m_titleEdit = nullptr;
    QToolButton *m_feedbackButton = nullptr;
    QFrame *m_nameLine = nullptr;
    QLabel *m_codeLabel = nullptr;
    QLineEdit *m_codeEdit = nullptr;
    QWidget *m_pictureRow = nullptr;
    std::vector<std::unique_ptr<TPictureBox>> m_boxes; // photo, scheme, model, related part
    QWidget *m_sizeHintPanel = nullptr;
    QLabel *m_sizeHintLabel = nullptr;
    QWidget *m_linkRow = nullptr;
    QWidget *m_compatPanel = nullptr;
    QListWidget *m_oemList = nullptr;
    QListWidget *m_textLinkList = nullptr;
    QTableView *m_compatGrid = nullptr;
    TQueryModel *m_compatModel = nullptr;
    QWidget *m_descriptionPanel = nullptr;
    QLabel *m_descriptionLabel = nullptr;
    TPictureViewer *m_viewer = nullptr;
    std::unique_ptr<TPictureViewer> m_ownViewer;
};
