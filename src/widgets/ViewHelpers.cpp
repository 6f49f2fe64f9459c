// The event filters behind InstallTruncatedCellTips, InstallWheelGuard, InstallEnterConfirms;
// CopyHintsToToolTips.
#include "widgets/ViewHelpers.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QWheelEvent>

namespace {

// Adds behaviour to existing controls through event filters, so that none of them has to be
// subclassed. Each filter object is parented to a widget it serves, so Qt deletes it with that
// widget, and is then installed on the objects whose events it must see first. Returning true from
// a filter ends the event there, while false lets the control handle it as usual. The filters hold
// plain pointers, so the scroller and the button have to stay alive as long as events can arrive.
class TCellTipFilter : public QObject
{
public:
    explicit TCellTipFilter(QAbstractItemView *view)
        : QObject(view)
        , m_view(view)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Tool tip events for cells reach the viewport, and their position is already in the
        // viewport coordinates that indexAt expects.
        if (event->type() != QEvent::ToolTip || watched != m_view->viewport())
            return false;
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = m_view->indexAt(help->pos());
        const QString text = TruncatedCellTip(m_view, index);
        if (!text.isEmpty()) {
            QToolTip::showText(help->globalPos(), text, m_view->viewport(),
                               m_view->visualRect(index));
        } else {
            // Moving from a cut-off cell to one that fits must take the old tip down.
            QToolTip::hideText();
        }
        // Handled even without a text, so the view's own tool tip handling does not run as well.
        return true;
    }

private:
    QAbstractItemView *m_view;
};

class TWheelGuard : public QObject
{
public:
    TWheelGuard(QObject *parent, QAbstractScrollArea *scroller)
        : QObject(parent)
        , m_scroller(scroller)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto *control = qobject_cast<QWidget *>(watched);
        if (!control || control->hasFocus() || !m_scroller)
            return false;
        // The scroll bar gets the very same event; returning true then keeps the control from
        // stepping its value.
        QCoreApplication::sendEvent(m_scroller->verticalScrollBar(), event);
        return true;
    }

private:
    QAbstractScrollArea *m_scroller;
};

class TEnterConfirms : public QObject
{
public:
    TEnterConfirms(QComboBox *list, QAbstractButton *ok)
        : QObject(list)
        , m_list(list)
        , m_ok(ok)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the number pad carries KeypadModifier, so that one is masked out; Ctrl+Enter or
        // Shift+Enter still go on to the list.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        const int index = m_list->currentIndex();
        // With TOYOTA selected, "toyota" clicks the button, while "audi" is left for the list to
        // select first.
        if (index < 0 || !m_ok || !m_ok->isEnabled()
            || m_list->itemText(index).compare(m_list->currentText(), Qt::CaseInsensitive) != 0)
            return false;
        m_ok->click();
        return true;
    }

private:
    QComboBox *m_list;
    QAbstractButton *m_ok;
};

// A tool tip taken from a hint is read again when it is shown: some hints change with the
// control's state ("First select ... type" until a type is chosen).
class THintTipFollower : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            // The tip is refreshed before the widget handles the event, so the text shown is the
            // current one.
            if (auto *widget = qobject_cast<QWidget *>(watched))
                widget->setToolTip(widget->statusTip());
        }
        return false;
    }
};

} // namespace

QString TruncatedCellTip(const QAbstractItemView *view, const QModelIndex &index)
{
    const QString text = index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
    if (text.isEmpty())
        return QString();
    // The view draws a cell's text with a small margin on each side.
    const int needed = view->fontMetrics().horizontalAdvance(text)
        + 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 4;
    // A 90-pixel text with a margin of 3 needs 90 + 6 + 4 = 100: a column of 100 shows no tip, one
    // of 99 does.
    return needed > view->visualRect(index).width() || text.contains(u'\n') ? text : QString();
}

void InstallTruncatedCellTips(QAbstractItemView *view)
{
    view->viewport()->installEventFilter(new TCellTipFilter(view));
}

void InstallWheelGuard(QWidget *area, QAbstractScrollArea *scroller)
{
    auto *guard = new TWheelGuard(area, scroller);
    const auto guardOne = [guard](QWidget *control) {
        // StrongFocus leaves out focus by wheel. Otherwise the control could gain focus from the
        // wheel itself and pass the filter's hasFocus test.
        control->setFocusPolicy(Qt::StrongFocus);
        control->installEventFilter(guard);
    };
    // Only controls that exist now are found; ones added to the area later are not guarded.
    for (QComboBox *combo : area->findChildren<QComboBox *>())
        guardOne(combo);
    for (QAbstractSpinBox *spin : area->findChildren<QAbstractSpinBox *>())
        guardOne(spin);
}

void InstallEnterConfirms(QComboBox *list, QAbstractButton *ok)
{
    auto *filter = new TEnterConfirms(list, ok);
    list->installEventFilter(filter);
    // In an editable list the keys go to the edit box, so the filter has to sit there too.
    if (QLineEdit *edit = list->lineEdit())
        edit->installEventFilter(filter);
}

void CopyHintsToToolTips(QWidget *root)
{
    auto *follower = new THintTipFollower(root);
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // Widgets with their own tip are skipped, since the follower would overwrite it with the
        // hint.
        if (w->toolTip().isEmpty() && !w->statusTip().isEmpty()) {
            w->setToolTip(w->statusTip());
            w->installEventFilter(follower);
        }
    }
}
