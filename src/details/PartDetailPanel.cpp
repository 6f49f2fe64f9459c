// TPartDetailPanel: its layout, the delayed load of a part into the loading and loaded states, the
// compatibility grid or text links, the jumps and the opening of the picture viewer.
#include "details/PartDetailPanel.h"

#include "catalog/Database.h"
#include "catalog/Query.h"
#include "catalog/QueryModel.h"
#include "core/AppContext.h"
#include "core/MainState.h"
#include "core/TextUtil.h"
#include "core/Translation.h"
#include "details/DetailPictures.h"
#include "details/PictureViewer.h"
#include "search/PanelQueries.h"
#include "widgets/ImageBox.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// More OEM numbers than any part has; the list stops there.
constexpr qsizetype kShownOemEntries = 5000;

const QColor kBusyColour(221, 221, 221);

// The captions of the car compatibility's name columns (TPartDetailQueries::CarNameFields).
const char *const kCarColumnCaptions[]
    = {QT_TRANSLATE_NOOP("", "Mark"), QT_TRANSLATE_NOOP("", "Model"), QT_TRANSLATE_NOOP("", "Body"),
       QT_TRANSLATE_NOOP("", "Engine"), QT_TRANSLATE_NOOP("", "Transmission")};

// Only the first letter of the whole text becomes a capital, not that of each word: "BRAKE PAD"
// gives "Brake pad". An empty name stays empty.
QString TitleCase(const QString &name)
{
    const QLocale locale;
    QString title = locale.toLower(name);
    if (!title.isEmpty())
        title.replace(0, 1, locale.toUpper(title.left(1)));
    return title;
}

void SetBackground(QWidget *widget, const QColor &colour)
{
    // Line edits paint their background from Base, plain widgets from Window; setting both lets
    // one function serve the title, the code and the page itself.
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Base, colour);
    pal.setColor(QPalette::Window, colour);
    widget->setPalette(pal);
}

QFont TimesFont(int pixels, bool bold)
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

// One picture box with its spacer: a framed panel with a caption strip over the picture.
struct TPartDetailPanel::TPictureBox
{
    // The widgets are owned by their Qt parents; the struct only points at them. A box can be
    // shown with fileIndex -1, when it holds the fallback picture and there is no file for the
    // viewer to open.
    QWidget *spacer = nullptr;
    QFrame *panel = nullptr;
    QLabel *caption = nullptr;
    TImageBox *image = nullptr;
    int spacerWidth = 0;
    int fileIndex = -1; // in m_pictureFiles; -1 when the box shows none
    bool related = false;

    void setShown(bool shown)
    {
        // The spacer goes with its panel; otherwise a hidden box would leave a gap in the row.
        spacer->setVisible(shown);
        panel->setVisible(shown);
    }
    // isHidden() tells whether this panel itself was hidden. isVisible() would be false for every
    // box during a load, because the whole picture row is hidden then, and the widths added up in
    // placePictureBox would come to 0.
    bool shown() const { return !panel->isHidden(); }
};

TPartDetailPanel::TPartDetailPanel(TDatabase &catalog, TDetailHost host, TDetailPanelSeam seam,
                                   QWidget *parent)
    : QWidget(parent)
    , m_db(catalog)
    , m_host(std::move(host))
    , m_seam(std::move(seam))
    , m_queries(std::make_unique<TPartDetailQueries>(catalog, AppContext().LanguageColumnPrefix()))
{
    setObjectName(QStringLiteral("DetailPanel"));
    // One start gives one load; ShowPart starts the timer anew for each request.
    m_timer.setSingleShot(true);
    m_timer.setInterval(m_seam.DelayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_timer.stop();
        if (m_partId > 0)
            loadPart();
    });

    // The order matters: SetCompatibilityMode switches the stack that buildLayout makes, and
    // enterLoadingState hides rows that must exist by then. The panel starts with the text links,
    // vendor 0 and no part.
    buildLayout();
    SetCompatibilityMode(false, 0);
    enterLoadingState();
}

// m_compatQuery points at a query inside m_queries, which is destroyed with the other members once
// this body has ended, so the grid has to be detached here.
TPartDetailPanel::~TPartDetailPanel()
{
    m_timer.stop();
    // The grid's model must let go of its query before the query goes.
    if (m_compatModel)
        m_compatModel->setQuery(nullptr);
}

void TPartDetailPanel::buildLayout()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    buildTitleRows(*root);
    buildPictureRow(*root);
    buildSearchHint(*root);
    // This row is in neither the hide list of enterLoadingState nor the show list of
    // enterLoadedState, so it keeps its place in both states.
    m_linkRow = new QWidget(this);
    m_linkRow->setObjectName(QStringLiteral("URLPanel"));
    m_linkRow->setFixedHeight(21);
    root->addWidget(m_linkRow);
    buildCompatibilityArea(*root);
    buildDescription(*root);
    // The loading and loaded states find this stretch as the last item of the layout, by count() -
    // 1. A row added below it would be stretched in its place.
    root->addStretch(0); // grows only in the loading state

    // A child widget does not paint its Window colour by itself; without the fill the grey and
    // white set by SetBackground would not show on the page.
    m_titleEdit->setAutoFillBackground(true);
    setAutoFillBackground(true);
}

// The part's title with the feedback button, the line under the title and the code.
void TPartDetailPanel::buildTitleRows(QVBoxLayout &root)
{
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(8, 4, 8, 0);
    m_titleEdit = new QLineEdit(this);
    m_titleEdit->setObjectName(QStringLiteral("DetailLabel"));
    // Read-only rather than disabled: the user can still select the title and copy it.
    m_titleEdit->setReadOnly(true);
    m_titleEdit->setFrame(false);
    m_titleEdit->setFont(TimesFont(21, true));
    titleRow->addWidget(m_titleEdit, 1);
    m_feedbackButton = new QToolButton(this);
    m_feedbackButton->setObjectName(QStringLiteral("FeedBackButton"));
    m_feedbackButton->setText(_("Error in desctiption"));
    m_feedbackButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Stays hidden until SetFeedbackAction provides an action that is visible.
    m_feedbackButton->hide();
    titleRow->addWidget(m_feedbackButton);
    root.addLayout(titleRow);

    auto *lineRow = new QHBoxLayout;
    lineRow->setContentsMargins(8, 0, 8, 0);
    m_nameLine = new QFrame(this);
    m_nameLine->setObjectName(QStringLiteral("NameLine"));
    m_nameLine->setFrameShape(QFrame::HLine);
    m_nameLine->setFixedHeight(2);
    lineRow->addWidget(m_nameLine);
    // The line's width is set to the title's text width on each load; the stretch takes the rest
    // and keeps the line at the left.
    lineRow->addStretch(1);
    root.addLayout(lineRow);

    auto *codeRow = new QHBoxLayout;
    codeRow->setContentsMargins(8, 2, 8, 4);
    m_codeLabel = new QLabel(_("Code:"), this);
    m_codeEdit = new QLineEdit(_("n/a"), this);
    m_codeEdit->setObjectName(QStringLiteral("CodeText"));
    m_codeEdit->setReadOnly(true);
    m_codeEdit->setFrame(false);
    codeRow->addWidget(m_codeLabel);
    codeRow->addWidget(m_codeEdit, 1);
    root.addLayout(codeRow);
}

// The row of the photo, scheme, model picture and related part, each after its spacer.
void TPartDetailPanel::buildPictureRow(QVBoxLayout &root)
{
    m_pictureRow = new QWidget(this);
    m_pictureRow->setObjectName(QStringLiteral("ImagePanel"));
    m_pictureRow->setFixedHeight(202);
    auto *pictures = new QHBoxLayout(m_pictureRow);
    pictures->setContentsMargins(0, 0, 0, 0);
    pictures->setSpacing(0);
    // The order is fixed: loadPartSteps addresses the boxes by index, 0 photo, 1 scheme, 2 model
    // picture, 3 related part, and squarePictureBoxes resizes the first three.
    const struct
    {
        const char *panel;
        const char *spacer;
        int spacerWidth;
        const char *caption;
    } boxes[4] = {{"PhotoPanel", "PhotoSplitter", 8, QT_TRANSLATE_NOOP("", "Photo")},
                  {"SchemePanel", "ImgSplitter1", 5, QT_TRANSLATE_NOOP("", "Scheme")},
                  {"ModelPanel", "ImgSplitter2", 5, QT_TRANSLATE_NOOP("", "Model")},
                  {"FunctionPanel", "ImgSplitterF", 5, ""}};
    for (const auto &b : boxes) {
        // The address comparison marks the fourth box as the related one. It works because the
        // loop goes by reference; with a copy of the element it would never match.
        auto box = makePictureBox(b.panel, b.spacer, b.spacerWidth, b.caption, &b == &boxes[3]);
        pictures->addWidget(box->spacer);
        pictures->addWidget(box->panel);
        m_boxes.push_back(std::move(box));
    }
    pictures->addStretch(1);
    root.addWidget(m_pictureRow);
}

// A framed picture box with its caption strip; a click opens the viewer, or, for the related
// part, jumps to it.
std::unique_ptr<TPartDetailPanel::TPictureBox>
TPartDetailPanel::makePictureBox(const char *panelName, const char *spacerName, int spacerWidth,
                                 const char *caption, bool related)
{
    auto box = std::make_unique<TPictureBox>();
    box->spacerWidth = spacerWidth;
    // Spacer and panel are children of the row, while the caption and image are children of the
    // panel, so hiding the panel takes those two with it.
    box->spacer = new QWidget(m_pictureRow);
    box->spacer->setObjectName(QString::fromLatin1(spacerName));
    box->spacer->setFixedWidth(spacerWidth);
    box->panel = new QFrame(m_pictureRow);
    box->panel->setObjectName(QString::fromLatin1(panelName));
    box->panel->setFrameShape(QFrame::Box);
    box->panel->setCursor(Qt::PointingHandCursor);
    auto *inner = new QVBoxLayout(box->panel);
    inner->setContentsMargins(1, 1, 1, 1);
    inner->setSpacing(0);
    box->caption = new QLabel(*caption ? _(caption) : QString(), box->panel);
    box->caption->setFixedHeight(18);
    box->caption->setAlignment(Qt::AlignCenter);
    QFont bold = box->caption->font();
    bold.setBold(true);
    box->caption->setFont(bold);
    // A label paints no background of its own; the fill makes the highlight colour set below
    // appear as a strip.
    box->caption->setAutoFillBackground(true);
    QPalette pal = box->caption->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Highlight));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::HighlightedText));
    box->caption->setPalette(pal);
    box->image = new TImageBox(box->panel);
    inner->addWidget(box->caption);
    inner->addWidget(box->image, 1);
    box->related = related;
    box->panel->setFixedWidth(box->related ? 185 : 202);
    // QLabel has no clicked signal, so eventFilter watches the caption for mouse releases and does
    // the same as a click on the picture.
    box->caption->installEventFilter(this);
    // The pointer stays valid when the unique_ptr is moved into m_boxes, since the move does not
    // relocate the struct it owns.
    TPictureBox *raw = box.get();
    connect(box->image, &TImageBox::clicked, this, [this, raw] {
        if (raw->related)
            RelatedPartJump();
        else
            OpenViewer(raw->image);
    });
    return box;
}

// The hint that the shown part's category can be searched by sizes; hidden until a part has one.
void TPartDetailPanel::buildSearchHint(QVBoxLayout &root)
{
    m_sizeHintPanel = new QWidget(this);
    m_sizeHintPanel->setObjectName(QStringLiteral("SearchInfoPanel"));
    auto *hint = new QHBoxLayout(m_sizeHintPanel);
    hint->setContentsMargins(8, 4, 15, 4);
    m_sizeHintLabel = new QLabel(m_sizeHintPanel);
    m_sizeHintLabel->setObjectName(QStringLiteral("SearchInfoLabel"));
    m_sizeHintLabel->setWordWrap(true);
    m_sizeHintLabel->setFont(TimesFont(15, true));
    // The hint wraps to whatever width there is; its one-line width must not widen the panel.
    m_sizeHintLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    hint->addWidget(m_sizeHintLabel);
    m_sizeHintPanel->hide();
    root.addWidget(m_sizeHintPanel);
}

// The OEM numbers beside the compatible cars: a grid of car names, or the vendor's text links.
void TPartDetailPanel::buildCompatibilityArea(QVBoxLayout &root)
{
    m_compatPanel = new QWidget(this);
    m_compatPanel->setObjectName(QStringLiteral("CompatPanel"));
    auto *compat = new QGridLayout(m_compatPanel);
    compat->setContentsMargins(7, 0, 15, 7);
    compat->setHorizontalSpacing(7);
    compat->addWidget(new QLabel(_("OEM, cross-reference:"), m_compatPanel), 0, 0);
    compat->addWidget(new QLabel(_("Compatible models:"), m_compatPanel), 0, 1);
    m_oemList = new QListWidget(m_compatPanel);
    m_oemList->setObjectName(QStringLiteral("OEMListBox"));
    m_oemList->setFixedWidth(177);
    m_oemList->setMinimumHeight(100);
    // The handler ignores the item passed by the signal; OemListJump reads the list's current item
    // itself.
    connect(m_oemList, &QListWidget::itemDoubleClicked, this, [this] { OemListJump(); });
    compat->addWidget(m_oemList, 1, 0);

    // SetCompatibilityMode reaches the stacked layout through the grid's parent, so the grid has
    // to stay a direct child of this holder and the holder's layout has to stay a QStackedLayout.
    auto *stackHolder = new QWidget(m_compatPanel);
    auto *stack = new QStackedLayout(stackHolder);
    m_textLinkList = new QListWidget(stackHolder);
    m_textLinkList->setObjectName(QStringLiteral("ModelsListBox"));
    connect(m_textLinkList, &QListWidget::itemDoubleClicked, this, [this] { TextLinkJump(); });
    buildCompatGrid(stackHolder);
    stack->addWidget(m_textLinkList);
    stack->addWidget(m_compatGrid);
    compat->addWidget(stackHolder, 1, 1);
    compat->setColumnStretch(1, 1);
    compat->setRowStretch(1, 1);
    // The only row with a stretch factor: in the loaded state it takes the height the other rows
    // leave over.
    root.addWidget(m_compatPanel, 1);
}

// The grid of compatible cars, their names looked up from their IDs; a double click or Enter on
// a row jumps to the car.
void TPartDetailPanel::buildCompatGrid(QWidget *holder)
{
    m_compatGrid = new QTableView(holder);
    m_compatGrid->setObjectName(QStringLiteral("CompatDBGrid"));
    m_compatGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_compatGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_compatGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_compatGrid->setShowGrid(true);
    m_compatGrid->verticalHeader()->setDefaultSectionSize(17);
    m_compatGrid->verticalHeader()->setFixedWidth(12);
    m_compatGrid->horizontalHeader()->setFixedHeight(17);
    m_compatGrid->horizontalHeader()->setStretchLastSection(true);
    m_compatGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    QFont headerFont = m_compatGrid->horizontalHeader()->font();
    headerFont.setBold(true);
    m_compatGrid->horizontalHeader()->setFont(headerFont);
    // The model starts without a query; SetCompatibilityMode attaches one in grid mode and takes
    // it away in text-link mode.
    m_compatModel = new TQueryModel(nullptr, this);
    QStringList captions;
    for (const char *caption : kCarColumnCaptions)
        captions << _(caption);
    m_compatModel->setColumns(TPartDetailQueries::CarNameFields(), captions);
    m_compatGrid->setModel(m_compatModel);
    // Only the first four of the five columns get a width; the last one stretches to the edge.
    for (int c = 0; c < 4; ++c)
        m_compatGrid->setColumnWidth(c, 80);
    // Mouse events of a scroll area arrive at its viewport, key events at the view itself, so the
    // grid and both viewports need the filter.
    m_compatGrid->viewport()->installEventFilter(this);
    m_compatGrid->horizontalHeader()->viewport()->installEventFilter(this);
    m_compatGrid->installEventFilter(this);
    // m_compatJumpArmed says whether CompatGridJump may act. Each press in the grid clears it in
    // eventFilter, and this signal, which comes with the release on a cell, sets it again. A press
    // on the empty area below the rows therefore leaves it cleared.
    connect(m_compatGrid, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && m_compatQuery && m_compatQuery->active()
            && !m_compatQuery->isEmpty())
            m_compatJumpArmed = true;
    });
    connect(m_compatGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this] { m_compatJumpArmed = false; });
}

// The additional information under its heading.
void TPartDetailPanel::buildDescription(QVBoxLayout &root)
{
    m_descriptionPanel = new QWidget(this);
    m_descriptionPanel->setObjectName(QStringLiteral("DescPanel"));
    m_descriptionPanel->setFixedHeight(83);
    auto *desc = new QVBoxLayout(m_descriptionPanel);
    desc->setContentsMargins(8, 0, 8, 10);
    desc->setSpacing(0);
    auto *descHeading = new QLabel(_(" Additional information:"), m_descriptionPanel);
    descHeading->setFixedHeight(25);
    desc->addWidget(descHeading);
    m_descriptionLabel = new QLabel(m_descriptionPanel);
    m_descriptionLabel->setObjectName(QStringLiteral("DescData"));
    m_descriptionLabel->setWordWrap(true);
    m_descriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_descriptionLabel->setFont(TimesFont(16, false));
    // Catalogue text is shown as it is; with automatic detection, text that looks like HTML would
    // be rendered as markup.
    m_descriptionLabel->setTextFormat(Qt::PlainText);
    desc->addWidget(m_descriptionLabel, 1);
    root.addWidget(m_descriptionPanel);
}

// Every call restarts the delay, so running quickly through a result list loads only the part on
// which the user stops. With a delay of 300 ms, calls at 0, 100 and 200 ms lead to one load at
// about 500 ms, for the third part.
void TPartDetailPanel::ShowPart(int partId, int subGroupId, int modelId)
{
    // A running timer means that the loading state is already on the page, so only the countdown
    // is dropped.
    if (m_timer.isActive())
        m_timer.stop();
    else
        enterLoadingState();
    m_partId = partId;
    m_subGroupId = subGroupId;
    m_modelId = modelId;
    // Paint the loading state now; a nested ShowPart from here only replaces the request.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Tests the member and not the argument, because a nested call may have replaced the request
    // during processEvents; if that call has already started the timer, it is left alone. An ID of
    // 0 or less starts nothing, and the page stays at "Loading...".
    if (m_partId > 0 && !m_timer.isActive())
        m_timer.start(m_seam.DelayMs);
}

void TPartDetailPanel::StopPendingLoad()
{
    // The page is not changed: stopped during the delay, it keeps showing "Loading..." until the
    // next ShowPart.
    m_timer.stop();
}

void TPartDetailPanel::SetBusyLook(bool busy)
{
    SetBackground(m_titleEdit, busy ? kBusyColour : QColor(Qt::white));
    SetBackground(m_codeEdit, busy ? kBusyColour : QColor(Qt::white));
    if (busy) {
        // The page around the rows is the workspace the user sees: it greys with it, and stays
        // grey after the search until the next part is shown. The lists keep their white.
        QPalette pal = palette();
        pal.setColor(QPalette::Window, kBusyColour);
        setPalette(pal);
    }
}

void TPartDetailPanel::enterLoadingState()
{
    // Called from the constructor and from ShowPart. It only hides the rows; their old contents
    // stay in the widgets until loadPartSteps replaces them.
    m_loaded = false;
    // "Loading..." stands in the title row, not in the middle of the emptied page: the last
    // item of the layout, a stretch, takes the room of the hidden rows.
    auto *root = static_cast<QVBoxLayout *>(layout());
    root->setStretch(root->count() - 1, 1);
    m_titleEdit->setText(_("Loading..."));
    for (QWidget *w : {static_cast<QWidget *>(m_nameLine), static_cast<QWidget *>(m_codeLabel),
                       static_cast<QWidget *>(m_codeEdit), m_pictureRow, m_sizeHintPanel,
                       m_compatPanel, m_descriptionPanel})
        w->hide();
    SetBackground(m_titleEdit, kBusyColour);
    SetBackground(this, kBusyColour);
    // Each callback of the host is optional and is tested before the call, here and in the other
    // methods.
    if (m_host.SetBusyLook)
        m_host.SetBusyLook(true);
}

void TPartDetailPanel::enterLoadedState()
{
    // m_sizeHintPanel is missing from the list on purpose: enterLoadingState hides it, and
    // loadPartSteps shows it only for a category that has a hint. Showing it here would bring up
    // an empty hint or that of an earlier part.
    for (QWidget *w :
         {static_cast<QWidget *>(m_nameLine), static_cast<QWidget *>(m_codeLabel),
          static_cast<QWidget *>(m_codeEdit), m_pictureRow, m_compatPanel, m_descriptionPanel})
        w->show();
    m_loaded = true;
    auto *root = static_cast<QVBoxLayout *>(layout());
    root->setStretch(root->count() - 1, 0);
    SetBackground(m_titleEdit, Qt::white);
    SetBackground(m_codeEdit, Qt::white);
    SetBackground(this, Qt::white);
    if (m_host.SetBusyLook)
        m_host.SetBusyLook(false);
    // Comes last, so the host finds the rows shown, the colours reset and m_loaded set when it
    // reacts.
    if (m_host.PartLoaded)
        m_host.PartLoaded();
}

void TPartDetailPanel::loadPart()
{
    // The cleanup below undoes what an exception can leave half done, before the error is passed
    // on in either way.
    try {
        loadPartSteps();
    } catch (const std::exception &error) {
        // The error may have come while a list was being filled with its updates switched off; the
        // list would then no longer repaint.
        m_oemList->setUpdatesEnabled(true);
        m_textLinkList->setUpdatesEnabled(true);
        m_queries->RelatedPart().close();
        m_queries->Part().close();
        // A failed load also ends in the loaded state. Otherwise the page would stay at
        // "Loading..." although no timer is running any more.
        enterLoadedState();
        if (!m_host.LoadFailed)
            throw; // to the application's error box
        m_host.LoadFailed(error);
        return;
    }
    enterLoadedState();
}

void TPartDetailPanel::hidePictures()
{
    for (auto &box : m_boxes) {
        box->setShown(false);
        // The indexes refer to m_pictureFiles, which loadPartSteps empties just before; an old
        // index could open a picture of the wrong kind for the new part.
        box->fileIndex = -1;
        box->image->clear();
    }
}

// Three outcomes: a file that exists is shown and entered in m_pictureFiles; without a file but
// with the fallback allowed, the box shows the vendor's "no picture" image and has no index;
// otherwise the box stays hidden, as hidePictures left it.
void TPartDetailPanel::placePictureBox(TPictureBox &box, const QString &path, bool withFallback)
{
    const QString fallback = withFallback
        ? NoPictureName(m_host.SelectedVendorName ? m_host.SelectedVendorName() : QString())
        : QString();
    if (LoadPanelPicture(box.image, path, fallback, box.spacer)) {
        box.setShown(true);
        m_pictureFiles << path;
        // The path was appended just above, so its index is the last one.
        box.fileIndex = int(m_pictureFiles.size()) - 1;
        // Right edge in the row: the shown boxes before it, then this one.
        int right = 0;
        for (const auto &b : m_boxes) {
            if (b->shown())
                right += b->spacerWidth + b->panel->width();
            if (b.get() == &box)
                break;
        }
        // FitContent needs this edge to keep the pictures from being cut off. With photo and
        // scheme shown it is 8 + 202 + 5 + 202 = 417. Boxes must be placed from left to right,
        // because each call overwrites the value with its own right edge.
        m_picturesRight = right;
    } else {
        box.fileIndex = -1;
        if (withFallback)
            box.setShown(true);
    }
}

// Fills the hidden rows in one pass: texts, pictures, size hint, description, OEM numbers,
// compatible cars and last the related part. Exceptions are left to loadPart. The Part query is
// used twice, first for the part itself and later for the related one, so all fields of the first
// must be read before it is closed.
void TPartDetailPanel::loadPartSteps()
{
    const QString folder = AppContext().ProgramFolder;
    // Emptied before any query runs, so a load that fails does not leave the numbers or links of
    // the previous part on the page.
    m_oemList->clear();
    m_textLinkList->clear();
    m_sizeHintPanel->hide();

    m_queries->Part().close();
    m_queries->Part().setParam(QStringLiteral("Part"), m_partId);
    m_queries->Part().setParam(QStringLiteral("Model"), m_modelId);
    m_queries->Part().open();

    // A damaged catalogue's texts can be megabytes long: the labels lay out their beginning,
    // the tool tips show more.
    const QString name = m_queries->Part().fieldText(QStringLiteral("Name"));
    const QString title = TitleCase(ShownText(name));
    m_titleEdit->setText(title);
    m_titleEdit->setToolTip(name.size() > kShownTextLength ? ShownText(name, kTipTextLength)
                                                           : QString());
    // setText puts the cursor at the end, which would scroll a long title to its last words;
    // position 0 shows its beginning.
    m_titleEdit->setCursorPosition(0);
    // An empty title has a width of 0; the line is kept at least one pixel wide.
    m_nameLine->setFixedWidth(
        std::max(1, QFontMetrics(m_titleEdit->font()).horizontalAdvance(title)));
    const QString code = m_queries->Part().fieldText(QStringLiteral("Code"));
    m_codeEdit->setText(ShownText(code));
    m_codeEdit->setToolTip(code.size() > kShownTextLength ? ShownText(code, kTipTextLength)
                                                          : QString());

    m_pictureFiles.clear();
    // An empty code also switches off RelatedPartJump, so a part without a related one cannot jump
    // to that of its predecessor.
    m_relatedCode.clear();
    m_picturesRight = 0;
    hidePictures();

    // Stays 0 when the category query is not open or does not know the category; negative values
    // count as 0 too. Only the value 1 has an effect, in the look-up of the related part at the
    // end.
    int special = 0;
    if (m_queries->CategoryKinds().active()
        && m_queries->CategoryKinds().locate(QStringLiteral("SubGroup_ID"), m_subGroupId))
        special = int(
            std::max<qint64>(0, m_queries->CategoryKinds().fieldInt(QStringLiteral("Special"))));

    // Only the photo has a fallback picture, so its box is there for every part; the scheme and
    // model boxes appear only when their file exists.
    placePictureBox(*m_boxes[0],
                    PartPictureFile(folder, m_partId,
                                    m_queries->Part().fieldText(QStringLiteral("Photo")).trimmed()),
                    true);
    placePictureBox(
        *m_boxes[1],
        PartPictureFile(folder, m_partId,
                        m_queries->Part().fieldText(QStringLiteral("Scheme")).trimmed()),
        false);
    // Without a model there is no folder to look in, and the box stays hidden.
    if (m_modelId > 0)
        placePictureBox(
            *m_boxes[2],
            ModelPictureFile(folder, m_modelId,
                             m_queries->Part().fieldText(QStringLiteral("ModelPhoto")).trimmed()),
            false);

    // The first entry for the category wins. Its text names all categories of the same kind, not
    // just the one of this part.
    for (const auto &[text, category] : m_hints) {
        if (category == m_subGroupId) {
            m_sizeHintLabel->setText(
                _("You can search details by theirs sizes if you select %s category.")
                    .replace(QStringLiteral("%s"), text));
            m_sizeHintPanel->show();
            break;
        }
    }

    m_descriptionLabel->setText(ShownText(
        m_queries->Part().fieldText(QStringLiteral("Description")), kShownLongTextLength));
    // Closed now because the related part below sets a new parameter and opens the same query
    // again.
    m_queries->Part().close();

    std::optional<QString> oemText;
    if (m_host.ResultRowOemList)
        oemText = m_host.ResultRowOemList(m_partId);
    // Tests whether the host gave an answer, not whether the answer has text: an empty list from
    // the result row is accepted and saves the query.
    if (!oemText) {
        m_queries->OemList().close();
        m_queries->OemList().setParam(QStringLiteral("Part"), m_partId);
        m_queries->OemList().open();
        oemText = m_queries->OemList().fieldText(QStringLiteral("OEMList"));
    }

    // In grid mode the query stays open after the load, since the grid's model reads its rows from
    // it. The jump is armed as soon as there are rows, without a click first.
    if (m_compatQuery) {
        m_compatQuery->close();
        m_compatQuery->setParam(QStringLiteral("Part"), m_partId);
        m_compatQuery->open();
        m_compatJumpArmed = !m_compatQuery->isEmpty();
    }

    fillOemList(*oemText);

    if (!m_trueModelMode && m_compatQuery) {
        m_textLinkList->setUpdatesEnabled(false);
        for (int row = 0; row < m_compatQuery->recordCount(); ++row) {
            // The text is the first column of the row. Line breaks are taken out so that each link
            // fills one line; the list item's text is also what TextLinkJump hands to the host.
            QString link = m_compatQuery->text(row, 0);
            link.remove(QLatin1Char('\r'));
            link.remove(QLatin1Char('\n'));
            m_textLinkList->addItem(ShownText(link));
        }
        m_textLinkList->setUpdatesEnabled(true);
        // The links now stand in the list, so the query can close, and the jump, which belongs to
        // the grid, is disarmed again.
        m_compatJumpArmed = false;
        m_compatQuery->close();
    }
    m_queries->OemList().close();

    if (special == 1) {
        m_queries->RelatedPart().close();
        m_queries->RelatedPart().setParam(QStringLiteral("Part"), m_partId);
        m_queries->RelatedPart().open();
        // No row means no related part: the box stays hidden and m_relatedCode empty.
        if (!m_queries->RelatedPart().isEmpty()) {
            const qint64 related = m_queries->RelatedPart().fieldInt(QStringLiteral("RelPart"));
            m_queries->Part().setParam(QStringLiteral("Part"), related);
            m_queries->Part().open();
            m_relatedCode = m_queries->Part().fieldText(QStringLiteral("Code"));
            TPictureBox &box = *m_boxes[3];
            box.caption->setText(_("Boot: ") + m_relatedCode);
            const QString path = PartPictureFile(
                folder, int(related), m_queries->Part().fieldText(QStringLiteral("Photo")));
            m_queries->Part().close();
            // Not done through placePictureBox, because the picture must stay out of
            // m_pictureFiles: a click on it jumps to the part instead of opening the viewer.
            // Without a file there is no fallback and the box is not shown.
            const QFileInfo info(path);
            if (info.exists() && !info.isDir()) {
                ShowPictureInImage(box.image, path, box.spacer);
                box.setShown(true);
                // The related box is the last in the row, so all shown boxes count. With all four
                // this gives 210 + 207 + 207 + 190 = 814, where each sum is a spacer and its
                // panel.
                int right = 0;
                for (const auto &b : m_boxes)
                    if (b->shown())
                        right += b->spacerWidth + b->panel->width();
                m_picturesRight = right;
            }
        }
        m_queries->RelatedPart().close();
    }
}

// Splits at a comma followed by a blank, so a comma without one stays inside its entry: "A1,
// B2,C3" gives "A1" and "B2,C3". Blanks within a number are kept, and empty text gives an empty
// list.
void TPartDetailPanel::fillOemList(QString text)
{
    m_oemList->setUpdatesEnabled(false);
    text = text.trimmed();
    const QString separator = QStringLiteral(", ");
    // Walked through by position, never by removing the front (quadratic on a list of
    // megabytes); a list longer than any real one ends with a last line that says so.
    QStringList entries;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype at = text.indexOf(separator, from);
        const qsizetype end = at < 0 ? text.size() : at;
        if (entries.size() == kShownOemEntries) {
            entries.append(QString(QChar(0x2026)));
            break;
        }
        entries.append(ShownText(QStringView(text).mid(from, end - from).trimmed().toString()));
        // Steps over the comma only; the blank after it falls to trimmed() in the next round. In
        // "A1, B2" the separator is at 2, the next round starts at 3 with " B2" and adds "B2".
        from = at < 0 ? text.size() : at + 1;
    }
    m_oemList->addItems(entries);
    m_oemList->setUpdatesEnabled(true);
}

void TPartDetailPanel::SetFeedbackAction(QAction *action)
{
    m_feedbackButton->setDefaultAction(action);
    // The default action gives the button its text and state, but whether the button is visible
    // has to follow the action separately. A null action hides it.
    auto follow = [this, action] { m_feedbackButton->setVisible(action && action->isVisible()); };
    if (action)
        connect(action, &QAction::changed, m_feedbackButton, follow);
    // Run once by hand, because the signal reports only later changes.
    follow();
}

// Chooses the query and the view for the compatible cars. Nothing is filled here: the chosen query
// is left closed, and the next load sets its part and opens it. vendorId matters only for the text
// links.
void TPartDetailPanel::SetCompatibilityMode(bool trueModelMode, int vendorId)
{
    // The language may have changed since the last choice.
    m_queries->SetLanguage(AppContext().LanguageColumnPrefix());
    m_trueModelMode = trueModelMode;
    // The query in use is closed before the pointer moves to the other one; afterwards
    // loadPartSteps would no longer reach it.
    if (m_compatQuery)
        m_compatQuery->close();
    auto *stack = static_cast<QStackedLayout *>(m_compatGrid->parentWidget()->layout());
    if (trueModelMode) {
        m_compatQuery = &m_queries->CarCompatibility();
        // The grid shows names looked up from the IDs in the rows, so the look-ups are opened
        // before the model gets the query.
        m_queries->OpenNameLookups();
        m_compatModel->setQuery(m_compatQuery);
        stack->setCurrentWidget(m_compatGrid);
    } else {
        m_queries->TextCompatibility().setParam(QStringLiteral("Vendor"), vendorId);
        m_compatQuery = &m_queries->TextCompatibility();
        // The grid is out of sight in this mode and must not follow a query that loadPartSteps
        // opens and closes for the list.
        m_compatModel->setQuery(nullptr);
        stack->setCurrentWidget(m_textLinkList);
    }
}

void TPartDetailPanel::LoadSizeSearchHints()
{
    m_hints.clear();
    try {
        TQuery hints(&m_db, QStringLiteral("HintQuery"));
        hints.setSQL(SizeSearchHintStatement(AppContext().LanguageColumnPrefix()));
        // One query serves both kinds; it is closed before each new parameter. A kind without
        // categories adds nothing and the loop goes on.
        for (int kind = 1; kind <= 2; ++kind) {
            hints.close();
            hints.setParam(QStringLiteral("Special"), kind);
            hints.open();
            QStringList names;
            for (int row = 0; row < hints.recordCount(); ++row) {
                QString name = hints.text(row, 1);
                // Quotes inside a name are doubled so that the quotes around it stay unambiguous:
                // Seal "A" becomes "Seal ""A""".
                name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                names << QLatin1Char('"') + name + QLatin1Char('"');
            }
            if (names.isEmpty())
                continue;
            // Joined here rather than by replacing the last ", ", which could sit in a name.
            QString text = names.last();
            // Three names give "A", "B" or "C"; two give "A" or "B"; a single name stands alone.
            if (names.size() > 1)
                text = names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + _(" or ")
                    + names.last();
            // Every category of the kind gets its own entry with the same text, so loadPartSteps
            // can search by the category's ID.
            for (int row = 0; row < hints.recordCount(); ++row)
                m_hints.emplace_back(text, int(hints.integer(row, 0)));
            hints.close();
        }
    } catch (const std::exception &) {
        // A catalogue without hints shows none; the list keeps what was found so far.
    }
}

void TPartDetailPanel::OpenSpecialQuery()
{
    // As long as this query is closed, loadPartSteps takes every category as kind 0 and looks up
    // no related part.
    m_queries->CategoryKinds().open();
}

void TPartDetailPanel::CloseQueries()
{
    // Without this a pending load would open the queries again right after they were closed.
    m_timer.stop();
    m_compatModel->setQuery(nullptr);
    m_queries->CloseAll();
    // In grid mode the model gets its query back, now closed, so the next ShowPart can load as
    // usual without another SetCompatibilityMode.
    if (m_trueModelMode)
        m_compatModel->setQuery(m_compatQuery);
}

void TPartDetailPanel::FitContent(int visibleWidth, int visibleHeight, QWidget *boundingPanel) const
{
    if (!boundingPanel)
        return;
    // The widest of the three counts: with all four pictures at 814 and a visible width of 700,
    // the panel becomes 814 wide and the surrounding area has to scroll.
    const int width = std::max({m_picturesRight, 570, visibleWidth});
    // Never lower than the rows need at that width (the wrapped hint grows with larger fonts
    // and scale factors): a shorter panel would draw its rows over each other.
    const QLayout *rows = layout();
    const int needed = !rows ? 0
                             : std::max(rows->hasHeightForWidth() ? rows->heightForWidth(width) : 0,
                                        rows->minimumSize().height());
    const int height = std::max({visibleHeight, 500, needed});
    // The minimum is set as well as the size, so a layout or scroll area around the panel cannot
    // squeeze it below this.
    boundingPanel->setMinimumSize(width, height);
    boundingPanel->resize(width, height);
}

QString TPartDetailPanel::TitleText() const
{
    return m_titleEdit->text();
}
QString TPartDetailPanel::CodeText() const
{
    return m_codeEdit->text();
}
QString TPartDetailPanel::DescriptionText() const
{
    return m_descriptionLabel->text();
}
QString TPartDetailPanel::SearchHintText() const
{
    return m_sizeHintLabel->text();
}
bool TPartDetailPanel::SearchHintVisible() const
{
    // Asks for the hint's own state, so the answer is also right while the panel or its window is
    // not on the screen.
    return !m_sizeHintPanel->isHidden();
}

QStringList TPartDetailPanel::OemEntries() const
{
    QStringList out;
    // Gives the lines as displayed, so a list that was cut off ends with the ellipsis entry.
    for (int i = 0; i < m_oemList->count(); ++i)
        out << m_oemList->item(i)->text();
    return out;
}

QStringList TPartDetailPanel::TextLinks() const
{
    QStringList out;
    for (int i = 0; i < m_textLinkList->count(); ++i)
        out << m_textLinkList->item(i)->text();
    return out;
}

template<typename F> void TPartDetailPanel::holdAndReset(F &&then)
{
    // Takes the place of the host's counter when there is none. It is declared before the hold,
    // which refers to it and is destroyed first.
    std::atomic<int> fallback {0};
    TSearchHoldRaise hold(m_host.SearchHold ? *m_host.SearchHold : fallback);
    if (m_host.ResetNavigation)
        m_host.ResetNavigation();
    // The hold lasts until this call has returned. Changes that should fall under the same hold as
    // the reset belong in the function passed in; what the caller does after holdAndReset happens
    // without it.
    then(hold);
}

void TPartDetailPanel::OemListJump()
{
    QListWidgetItem *item = m_oemList->currentItem();
    // A list can have a current item that is not selected; such an item does not count as a
    // choice.
    if (!item || !item->isSelected())
        return;
    // The text is copied before the reset, which runs the host's code; the item pointer is not
    // used after that.
    QString oem = item->text();
    // "5QF 498 455 W" is one number: the filter splits its text into words at blanks, except
    // inside double quotes (a quote in the number is doubled).
    if (oem.contains(QLatin1Char(' ')) || oem.contains(QLatin1Char('"')))
        oem = QLatin1Char('"') + oem.replace(QLatin1Char('"'), QStringLiteral("\"\""))
            + QLatin1Char('"');
    // Reset first, filter second: in the other order the reset would run over the number just set.
    // The filter is set after the hold has ended.
    holdAndReset([](TSearchHoldRaise &) {});
    if (m_host.SetOemFilter)
        m_host.SetOemFilter(oem);
}

void TPartDetailPanel::TextLinkJump()
{
    QListWidgetItem *item = m_textLinkList->currentItem();
    if (!item || !item->isSelected())
        return;
    const QString link = item->text();
    // The link was copied above for the same reason as in OemListJump, and the host selects it
    // only after the reset.
    holdAndReset([](TSearchHoldRaise &) {});
    if (m_host.SelectTextLink)
        m_host.SelectTextLink(link);
}

// Sets the host's mark, model and body from the current row and then asks for one search. It does
// nothing in text-link mode, without rows or when disarmed, so eventFilter can call it without
// checking all of this itself.
void TPartDetailPanel::CompatGridJump()
{
    if (!m_compatJumpArmed || !m_compatQuery || !m_trueModelMode || !m_compatQuery->active()
        || m_compatQuery->isEmpty())
        return;
    const QModelIndex current = m_compatGrid->currentIndex();
    // Without a current row the first one is used; the check above guarantees that it exists.
    m_compatQuery->moveTo(current.isValid() ? current.row() : 0);
    // These are IDs held as text. All three are read before the host is called, so the setters
    // cannot disturb the row being read.
    const QString mark = m_compatQuery->fieldText(QStringLiteral("Mark"));
    const QString model = m_compatQuery->fieldText(QStringLiteral("Model"));
    const QString body = m_compatQuery->fieldText(QStringLiteral("Body"));
    {
        // The setters run inside the hold, together with the reset. An empty ID is skipped, which
        // leaves that choice as the reset made it.
        holdAndReset([&](TSearchHoldRaise &) {
            auto set = [](const std::function<void(int)> &setter, const QString &value) {
                if (setter && !value.isEmpty())
                    setter(value.toInt());
            };
            set(m_host.SetMark, mark);
            // Asked only after the mark is set, since the answer is about the current mark. It
            // decides whether the body or the model is chosen first.
            const bool bodyBased = m_host.CurrentMarkBodyBased && m_host.CurrentMarkBodyBased();
            if (bodyBased) {
                set(m_host.SetBody, body);
                set(m_host.SetModel, model);
            } else {
                set(m_host.SetModel, model);
                set(m_host.SetBody, body);
            }
        });
    }
    // Requested after the hold has ended, once all choices are in place.
    if (m_host.RequestSearch)
        m_host.RequestSearch();
}

void TPartDetailPanel::RelatedPartJump()
{
    if (m_relatedCode.isEmpty())
        return;
    // Copied because the host's reset could lead to another load, which clears the member.
    const QString code = m_relatedCode;
    holdAndReset([](TSearchHoldRaise &) {});
    if (m_host.SetCodeFilter)
        m_host.SetCodeFilter(code);
}

// Returns true if a picture was handed on for display. The related box is passed over and ends in
// false, as does a box without a file.
bool TPartDetailPanel::OpenViewer(TImageBox *box)
{
    for (const auto &b : m_boxes) {
        if (b->image != box || b->related)
            continue;
        if (b->fileIndex < 0 || b->fileIndex >= m_pictureFiles.size())
            return false;
        const QString caption = b->caption->text();
        const QString file = m_pictureFiles.at(b->fileIndex);
        // A viewer function given through the seam replaces the window altogether; it receives
        // only the clicked picture, not the list.
        if (m_seam.OpenViewer) {
            m_seam.OpenViewer(caption, file);
            return true;
        }
        if (!m_viewer) {
            // Made at the first use and kept for later pictures; m_ownViewer owns it and m_viewer
            // only points at it.
            m_ownViewer = std::make_unique<TPictureViewer>(window());
            m_viewer = m_ownViewer.get();
        }
        // Left and Right in the viewer go through the part's photo, scheme and model picture.
        QList<std::pair<QString, QString>> pictures;
        for (const auto &other : m_boxes)
            if (!other->related && other->fileIndex >= 0
                && other->fileIndex < m_pictureFiles.size())
                pictures.append({other->caption->text(), m_pictureFiles.at(other->fileIndex)});
        m_viewer->setPictureList(pictures);
        m_viewer->showPicture(caption, file, window()->screen());
        return true;
    }
    return false;
}

bool TPartDetailPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_compatGrid->viewport()
        || watched == m_compatGrid->horizontalHeader()->viewport()) {
        // A press takes back the permission to jump; the clicked signal of a cell gives it again,
        // while the header and the empty area do not.
        if (event->type() == QEvent::MouseButtonPress)
            m_compatJumpArmed = false;
        else if (event->type() == QEvent::MouseButtonDblClick
                 && watched == m_compatGrid->viewport()) {
            // The second click of a double click lands on a cell, or not: only a cell jumps.
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const QModelIndex index = m_compatGrid->indexAt(mouse->position().toPoint());
            m_compatJumpArmed = index.isValid() && m_compatQuery && m_compatQuery->active()
                && !m_compatQuery->isEmpty();
            // CompatGridJump reads the current index. The event is consumed here and does not
            // reach the grid, so the row is set by hand.
            if (index.isValid())
                m_compatGrid->setCurrentIndex(index);
            CompatGridJump();
            return true;
        }
    } else if (watched == m_compatGrid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Armed without a test, because a key press has no position that could miss a row;
            // CompatGridJump still checks the mode and the query.
            m_compatJumpArmed = true;
            CompatGridJump();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        for (const auto &b : m_boxes) {
            if (watched != b->caption)
                continue;
            if (b->related)
                RelatedPartJump();
            else
                OpenViewer(b->image);
            // Consumed whether or not the viewer opened, so a caption above a fallback picture
            // simply does nothing.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TPartDetailPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    squarePictureBoxes();
}

void TPartDetailPanel::squarePictureBoxes()
{
    // The row has a fixed height of 202, so the photo, scheme and model boxes become 202 wide. The
    // fourth box is left out and keeps its 185.
    const int side = m_pictureRow->height();
    for (int i = 0; i < 3; ++i)
        m_boxes[i]->panel->setFixedWidth(side);
}
