// TAnywhereBox: the field, the list, the index build worker and the look-up worker.
#include "app/AnywhereBox.h"

#include "core/AppContext.h"
#include "core/TextUtil.h"
#include "core/Translation.h"
#include "index/IndexBuilder.h"
#include "index/IndexLocation.h"
#include "index/SearchIndex.h"

#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QStatusBar>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace {

std::string FileName(const QString &path)
{
    // Gives the bytes of the path in the encoding the platform uses for file names, as the index
    // code takes std::string paths; QFile::decodeName turns them back.
    return QFile::encodeName(path).toStdString();
}

QString FromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The index state as the box says it.
QString StateText(partindex::TIndexState state)
{
    using partindex::TIndexState;
    switch (state) {
    case TIndexState::Ready:
        return QString();
    case TIndexState::NoCacheFolder:
        return _("No search index: the cache folder cannot be written.");
    case TIndexState::NoCatalogue:
        return _("No search index: the catalogue cannot be read.");
    case TIndexState::Cancelled:
        return _("The search index was not built.");
    case TIndexState::Failed:
        return _("The search index could not be built.");
    default:
        return _("The search index is not ready.");
    }
}

enum TColumn { VendorColumn, GroupColumn, CodeColumn, NameColumn, MatchedColumn };
constexpr int kRowRole = Qt::UserRole; // the row's place in the last result

} // namespace

// The index build: PrepareSearchIndex on a thread of its own, its progress and end posted to the
// box.
class TAnywhereIndexWorker final : public QThread
{
public:
    // The request is kept in the worker, since the build reads the address of m_cancel and calls
    // Progress from the worker's thread. Progress and end reach the box as queued calls, which run
    // in the box's thread, so no widget is touched from here. With the box as context object, Qt
    // drops calls still queued when the box is destroyed.
    TAnywhereIndexWorker(TAnywhereBox *box, partindex::TIndexBuildRequest request)
        : m_box(box)
        , m_request(std::move(request))
    {
        m_request.Cancel = &m_cancel;
        m_request.Progress = [this](int64_t done, int64_t total) {
            QMetaObject::invokeMethod(
                m_box, [box = m_box, done, total] { box->ShowProgress(done, total); },
                Qt::QueuedConnection);
        };
    }
    ~TAnywhereIndexWorker() override
    {
        // Sets the flag first so the wait is short, then waits, because run() uses this object's
        // members and a QThread must not be destroyed while running.
        m_cancel = true;
        wait();
    }
    void Cancel() { m_cancel = true; }

protected:
    void run() override
    {
        const partindex::TIndexStatus status = partindex::PrepareSearchIndex(m_request, true);
        QMetaObject::invokeMethod(
            m_box, [box = m_box, status] { box->BuildEnded(status); }, Qt::QueuedConnection);
    }

private:
    TAnywhereBox *m_box;
    partindex::TIndexBuildRequest m_request;
    std::atomic<bool> m_cancel {false};
};

// The look-ups: one thread with its own opened index; the newest text wins, a running look-up of
// an older one is interrupted.
class TAnywhereQueryWorker
{
public:
    explicit TAnywhereQueryWorker(TAnywhereBox *box)
        : m_box(box)
        , m_thread([this] { Run(); })
    {
    }
    ~TAnywhereQueryWorker()
    {
        {
            // The flag is set under the lock: otherwise it could change between the worker's test
            // of it and its going to sleep, the notification would be lost and join would wait for
            // good. Interrupt cuts a running look-up short.
            std::lock_guard lock(m_mutex);
            m_stop = true;
            if (m_index)
                m_index->Interrupt();
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // The index to use (empty: none); the next look-up opens it.
    void SetIndex(const std::string &indexFile, const std::string &catalogFile)
    {
        std::lock_guard lock(m_mutex);
        m_indexFile = indexFile;
        m_catalogFile = catalogFile;
        // The worker compares this number with that of the index it opened, so opening happens in
        // its thread and not in the caller's.
        ++m_generation;
        if (m_index)
            m_index->Interrupt();
    }
    void Find(quint64 sequence, const std::string &text, const std::string &languagePrefix)
    {
        {
            std::lock_guard lock(m_mutex);
            m_text = text;
            m_prefix = languagePrefix;
            m_sequence = sequence;
            m_pending = true;
            // With 4 running and 5 arriving, 4 is interrupted, the worker sees m_pending and drops
            // its rows, then takes 5. When nothing runs yet, m_pending alone makes the worker skip
            // the older text. There is one slot and no queue, so texts typed in between are
            // overwritten.
            if (m_index && m_running)
                m_index->Interrupt();
        }
        m_wake.notify_one();
    }

private:
    void Run()
    {
        // Differs from the initial m_generation of 0, so the first look-up goes through the
        // opening step.
        unsigned opened = ~0U;
        for (;;) {
            std::string text, prefix, indexFile, catalogFile;
            quint64 sequence = 0;
            unsigned generation = 0;
            {
                // Everything the look-up needs is copied in one go, so text, prefix and sequence
                // belong together and the lock is free during the slow work.
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_pending || m_stop; });
                if (m_stop)
                    return;
                m_pending = false;
                text = m_text;
                prefix = m_prefix;
                sequence = m_sequence;
                generation = m_generation;
                indexFile = m_indexFile;
                catalogFile = m_catalogFile;
            }
            // Opened without the lock, so typing does not block meanwhile; only the exchange is
            // locked. The generation counts as opened even when no index came out, so a failed
            // open is not tried again until SetIndex is called.
            if (generation != opened) {
                std::unique_ptr<partindex::TSearchIndex> index;
                if (!indexFile.empty()) {
                    partindex::TIndexStatus status;
                    index = partindex::TSearchIndex::Open(nullptr, indexFile, catalogFile, status);
                }
                std::lock_guard lock(m_mutex);
                m_index = std::move(index);
                opened = generation;
            }
            partindex::TAnywhereResult result;
            QString error;
            {
                // Opening may have taken a while, so look for a newer text again. The test and
                // m_running share one lock: a Find before it is seen through m_pending, a Find
                // after it sees m_running and interrupts.
                std::lock_guard lock(m_mutex);
                if (m_pending || m_stop)
                    continue; // a newer text is waiting
                m_running = true;
            }
            if (!m_index) {
                error = _("The search index is not ready.");
            } else {
                // An exception leaving the thread function would end the program, so a
                // std::exception becomes the error text for ShowResult.
                try {
                    result = m_index->FindAnywhere(text, prefix);
                } catch (const std::exception &e) {
                    error = QString::fromLocal8Bit(e.what());
                }
            }
            {
                std::lock_guard lock(m_mutex);
                m_running = false;
                if (m_pending || m_stop)
                    continue; // interrupted or superseded: its rows are not wanted
            }
            // The sequence travels with the rows, because the text may change again while this
            // call is queued; ShowResult compares it.
            QMetaObject::invokeMethod(
                m_box,
                [box = m_box, sequence, result = std::move(result), error] {
                    box->ShowResult(sequence, result, error);
                },
                Qt::QueuedConnection);
        }
    }

    TAnywhereBox *m_box;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_pending = false;
    bool m_running = false;
    std::string m_text, m_prefix;
    quint64 m_sequence = 0;
    std::string m_indexFile, m_catalogFile;
    unsigned m_generation = 0;
    // Replaced by the worker only, under the lock, so that Interrupt never meets a closed index.
    std::unique_ptr<partindex::TSearchIndex> m_index;
    std::thread m_thread; // last: started once everything above is in place
};

TAnywhereBox::TAnywhereBox(TAnywhereHooks hooks, QWidget *parent)
    : QWidget(parent)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("AnywhereBox"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(2, 2, 2, 0);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("AnywhereField"));
    m_field->setPlaceholderText(_("Find anywhere: code, OEM number or name (Ctrl+K)"));
    m_field->setClearButtonEnabled(true);
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("AnywhereCount"));
    row->addWidget(m_count);
    layout->addLayout(row);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("AnywhereList"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setHeaderLabels({_("Vendor"), _("Group"), _("Code"), _("Name"), _("Found by")});
    m_list->header()->setStretchLastSection(true);
    m_list->setColumnWidth(VendorColumn, 110);
    m_list->setColumnWidth(GroupColumn, 140);
    m_list->setColumnWidth(CodeColumn, 120);
    m_list->setColumnWidth(NameColumn, 320);
    m_list->installEventFilter(this);
    m_list->hide();
    layout->addWidget(m_list, 1);
    // Covers activation by mouse; Enter is caught earlier by eventFilter, which is installed on
    // both the field and the list.
    connect(m_list, &QTreeWidget::itemActivated, this, [this] { JumpToCurrentRow(); });

    connect(m_field, &QLineEdit::textChanged, this, &TAnywhereBox::Search);
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), parent);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &TAnywhereBox::FocusField);

    if (m_hooks.StatusBar) {
        m_progress = new QLabel(m_hooks.StatusBar);
        m_progress->setObjectName(QStringLiteral("AnywhereProgress"));
        m_progress->hide();
        m_hooks.StatusBar->addPermanentWidget(m_progress);
    }
    m_queryWorker = std::make_unique<TAnywhereQueryWorker>(this);
}

TAnywhereBox::~TAnywhereBox()
{
    // Both threads post to this object and must be ended while it is still whole; each reset waits
    // for its thread.
    m_indexWorker.reset();
    m_queryWorker.reset();
}

void TAnywhereBox::CatalogueClosing()
{
    // Cancelling and waiting here means the old build no longer writes its file or reads the
    // catalogue when the caller goes on to close or replace it.
    if (m_indexWorker) {
        m_indexWorker->Cancel();
        m_indexWorker->wait();
        m_indexWorker.reset();
    }
    m_building = false;
    m_queryWorker->SetIndex(std::string(), std::string());
    // m_indexFile is set as soon as a build starts, so closing in mid-build also sends the empty
    // name; without a current file the hook is not called, which keeps a repeated close quiet.
    if (!m_indexFile.isEmpty() && m_hooks.IndexChanged)
        m_hooks.IndexChanged(std::string());
    m_indexFile.clear();
    m_state = partindex::TIndexState::Missing;
    m_stateText = _("The search index is not ready.");
    SetStatusText(QString());
}

void TAnywhereBox::CatalogueOpened(const QString &catalogFile, const QString &sqliteLibraryFile)
{
    CatalogueClosing();
    m_catalogFile = catalogFile;
    partindex::TIndexBuildRequest request;
    request.CatalogFile = FileName(catalogFile);
    request.IndexFile
        = partindex::SearchIndexFileFor(partindex::SearchIndexCacheFolder(), request.CatalogFile);
    request.SqliteLibraryFile = FileName(sqliteLibraryFile);
    // Taken from the request before that is moved into the worker; BuildEnded passes it on once
    // the index is ready.
    m_indexFile = QFile::decodeName(request.IndexFile.c_str());
    m_building = true;
    m_stateText = _("Preparing the search index...");
    ShowIndexState();
    m_indexWorker = std::make_unique<TAnywhereIndexWorker>(this, std::move(request));
    m_indexWorker->start(QThread::LowPriority);
}

void TAnywhereBox::ShowProgress(qint64 done, qint64 total)
{
    if (!m_building)
        return;
    // Whole per cent, rounded down: 3 of 8 gives 300 / 8 = 37. A total of 0 would divide by zero
    // and counts as 0.
    const int percent = total > 0 ? int(done * 100 / total) : 0;
    m_stateText = FormatText(_("Building the search index: %s%%"), {QString::number(percent)});
    ShowIndexState();
    SetStatusText(m_stateText);
}

void TAnywhereBox::BuildEnded(const partindex::TIndexStatus &status)
{
    if (!m_building)
        return; // a build cancelled by a closing catalogue
    m_building = false;
    m_indexWorker.reset(); // its thread has ended
    m_state = status.State;
    SetStatusText(QString());
    if (m_state == partindex::TIndexState::Ready) {
        m_stateText.clear();
        // The order matters for the Search below: it asks the worker only when m_state is Ready,
        // and the worker must have the new file by then.
        m_queryWorker->SetIndex(FileName(m_indexFile), FileName(m_catalogFile));
        if (m_hooks.IndexChanged)
            m_hooks.IndexChanged(FileName(m_indexFile));
        // What was typed while the index was being built is looked up now (not the text of a
        // jump that changed the group, which reopened the catalogue).
        if (std::exchange(m_searchWhenReady, false))
            Search(m_field->text());
        else
            m_count->clear();
    } else {
        m_stateText = StateText(m_state);
        m_indexFile.clear();
        ShowIndexState();
    }
}

void TAnywhereBox::ShowIndexState()
{
    // With a ready index the label belongs to the look-up counts and is left alone.
    if (m_state != partindex::TIndexState::Ready)
        m_count->setText(m_stateText);
}

void TAnywhereBox::SetStatusText(const QString &text)
{
    // A label of its own, so that the bar's messages (tips, a failed search) stay as they are.
    if (!m_progress)
        return;
    m_progress->setText(text);
    m_progress->setVisible(!text.isEmpty());
}

void TAnywhereBox::FocusField()
{
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

void TAnywhereBox::Search(const QString &text)
{
    // Raised even for an empty text, so rows still on their way for the previous one no longer
    // match and cannot reopen the list.
    ++m_sequence;
    if (text.trimmed().isEmpty()) {
        m_searchWhenReady = false;
        CloseList();
        if (m_state == partindex::TIndexState::Ready)
            m_count->clear();
        return;
    }
    if (m_state != partindex::TIndexState::Ready) {
        m_searchWhenReady = true;
        ShowIndexState(); // looked up once the index is ready
        return;
    }
    m_queryWorker->Find(m_sequence, text.toStdString(),
                        AppContext().LanguageColumnPrefix().toStdString());
}

void TAnywhereBox::ShowResult(quint64 sequence, const partindex::TAnywhereResult &result,
                              const QString &error)
{
    if (sequence != m_sequence)
        return; // an older text's rows
    ++m_lookupsShown;
    if (!error.isEmpty()) {
        m_count->setText(FormatText(_("The search index cannot be read: %s"), {error}));
        CloseList();
        return;
    }
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(qsizetype(result.Rows.size()));
    for (size_t i = 0; i < result.Rows.size(); ++i) {
        const partindex::TAnywhereRow &r = result.Rows[i];
        QString matched;
        switch (r.Matched) {
        case partindex::TMatchKind::Code:
            matched = _("code");
            break;
        case partindex::TMatchKind::Oem:
            matched = FormatText(_("OEM %s"), {FromUtf8(r.MatchedText)});
            break;
        case partindex::TMatchKind::Name:
            matched = _("name");
            break;
        }
        auto *item = new QTreeWidgetItem(QStringList {FromUtf8(r.Vendor), FromUtf8(r.Group),
                                                      FromUtf8(r.Code), FromUtf8(r.Name), matched});
        item->setData(0, kRowRole, QVariant::fromValue(qlonglong(i)));
        TOemLookupRow jump;
        jump.PartID = int32_t(r.PartID);
        jump.VendorID = int32_t(r.VendorID);
        jump.Vendor = FromUtf8(r.Vendor);
        jump.GroupID = int32_t(r.GroupID);
        jump.Group = FromUtf8(r.Group);
        jump.Code = FromUtf8(r.Code);
        jump.Name = FromUtf8(r.Name);
        // The ids are not shown in any column, so they go into item data for JumpToCurrentRow,
        // which reads the same three roles; the texts are read back from the columns. UserRole
        // itself is taken by kRowRole on this same column 0.
        item->setData(VendorColumn, Qt::UserRole + 1, jump.PartID);
        item->setData(VendorColumn, Qt::UserRole + 2, jump.VendorID);
        item->setData(VendorColumn, Qt::UserRole + 3, jump.GroupID);
        items << item;
    }
    m_list->addTopLevelItems(items);
    // With a current row set, Enter in the field jumps straight to the first hit.
    if (!items.isEmpty())
        m_list->setCurrentItem(items.first());
    m_list->setUpdatesEnabled(true);
    // Total may exceed the rows delivered: 350 hits with 200 rows read as found 350, shown 200.
    if (result.Total == 0)
        m_count->setText(_("Nothing found"));
    else if (result.Total > qint64(result.Rows.size()))
        m_count->setText(
            FormatText(_("Found: %s, shown %s"),
                       {QString::number(result.Total), QString::number(result.Rows.size())}));
    else
        m_count->setText(FormatText(_("Found: %s"), {QString::number(result.Total)}));
    // The box's list stands in for the ordinary result list; CloseList swaps them back.
    if (m_hooks.ResultList)
        m_hooks.ResultList->hide();
    m_list->show();
    emit rowsShown();
}

bool TAnywhereBox::JumpToCurrentRow()
{
    // isHidden tells only of an explicit hide, so the row still counts when the surrounding window
    // is not on screen.
    QTreeWidgetItem *item
        = m_list->isVisible() || !m_list->isHidden() ? m_list->currentItem() : nullptr;
    if (!item)
        return false;
    TOemLookupRow row;
    row.PartID = item->data(VendorColumn, Qt::UserRole + 1).toInt();
    row.VendorID = item->data(VendorColumn, Qt::UserRole + 2).toInt();
    row.GroupID = item->data(VendorColumn, Qt::UserRole + 3).toInt();
    row.Vendor = item->text(VendorColumn);
    row.Group = item->text(GroupColumn);
    row.Code = item->text(CodeColumn);
    row.Name = item->text(NameColumn);
    CloseList();
    m_count->clear(); // the count was of the list left behind
    if (m_hooks.Jump)
        m_hooks.Jump(row);
    return true;
}

void TAnywhereBox::CloseList()
{
    if (m_list->isHidden())
        return;
    // Read before hiding, because hiding a widget takes the focus from it. Focus is passed on only
    // if the list had it, so someone typing in the field stays there.
    const bool hadFocus = m_list->hasFocus();
    m_list->hide();
    if (m_hooks.ResultList) {
        m_hooks.ResultList->show();
        if (hadFocus)
            m_hooks.ResultList->setFocus();
    }
}

bool TAnywhereBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Escape:
        // Escape is used up only while the list is open; otherwise it goes on to the field or
        // window.
        if (!m_list->isHidden()) {
            CloseList();
            return true;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Returning true also keeps the list from handling Enter itself and jumping a second time
        // through itemActivated.
        if (JumpToCurrentRow())
            return true;
        break;
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
        // The event sent on passes this filter again, now with the list as watched, so it fails
        // this test and reaches the list's own key handling instead of looping.
        if (watched == m_field && !m_list->isHidden()) {
            // The arrows move through the list while the cursor stays in the field.
            QCoreApplication::sendEvent(m_list, event);
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
