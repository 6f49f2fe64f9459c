// TAnywhereBox: the search field across every vendor and group above the result list, its list of
// found parts, and the two workers behind it: the index build and the look-ups.
#pragma once

#include "index/IndexState.h"
#include "search/OemLookup.h"

#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QStatusBar;
class QTreeWidget;
class TAnywhereIndexWorker;
class TAnywhereQueryWorker;

namespace partindex {
struct TAnywhereResult;
}

// What the box needs of the main window.
struct TAnywhereHooks
{
    // Jumps to a found part (change of vendor and group when needed, the part selected).
    std::function<void(const TOemLookupRow &row)> Jump;
    // The index of the open catalogue is ready in this file (empty: there is none now).
    std::function<void(const std::string &indexFile)> IndexChanged;
    QStatusBar *StatusBar = nullptr; // where the build's progress shows, beside its messages
    QWidget *ResultList = nullptr; // hidden while the box's list takes its place
};

// The box: typing looks the text up at once (the newest text wins), the rows replace the result
// list until a jump or Esc. The index of the open catalogue is prepared on a worker thread when
// the catalogue opens (built when there is none, or it belongs to another catalogue); the window
// never waits for it.
class TAnywhereBox : public QWidget
{
    Q_OBJECT
public:
    TAnywhereBox(TAnywhereHooks hooks, QWidget *parent);
    ~TAnywhereBox() override;

    // The catalogue is about to close (a change of group, a data update may replace it): a build
    // is cancelled, the index is no longer used. Waits for the build to notice.
    void CatalogueClosing();
    // The catalogue `catalogFile` is open: its index is prepared (built when needed).
    void CatalogueOpened(const QString &catalogFile, const QString &sqliteLibraryFile);

    // Puts the cursor into the field (Ctrl+K).
    void FocusField();
    // Jumps to the list's current row (Enter, double click); false when there is none.
    bool JumpToCurrentRow();
    // Closes the list and shows the result list again (Esc).
    void CloseList();

    partindex::TIndexState indexState() const { return m_state; }
    QString indexFile() const { return m_indexFile; }
    // Look-ups answered and shown (for tests and benchmarks).
    int lookupsShown() const { return m_lookupsShown; }

signals:
    // The rows of a look-up are on the screen (the list painted on the next frame).
    void rowsShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TAnywhereIndexWorker; // posts its progress and end here
    friend class TAnywhereQueryWorker; // posts its rows here

    void Search(const QString &text);
    void ShowResult(quint64 sequence, const partindex::TAnywhereResult &result,
                    const QString &error);
    void ShowProgress(qint64 done, qint64 total);
    void BuildEnded(const partindex::TIndexStatus &status);
    void ShowIndexState();
    void SetStatusText(const QString &text);

    TAnywhereHooks m_hooks;
    QLineEdit *m_field = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_progress = nullptr; // in the status bar while the index is built
    QTreeWidget *m_list = nullptr;
    std::unique_ptr<TAnywhereIndexWorker> m_indexWorker;
    std::unique_ptr<TAnywhereQueryWorker> m_queryWorker;
    partindex::TIndexState m_state = partindex::TIndexState::Missing;
    bool m_building = false;
    QString m_indexFile;
    QString m_catalogFile;
    QString m_stateText; // what the count label says while there is no usable index
    bool m_searchWhenReady = false; // a text was typed while there was no index
    quint64 m_sequence = 0; // of the newest text sent to the look-up worker
    int m_lookupsShown = 0;
};
