// TIdComboBox and CommitTypedItem: ID items, typed lists (their TTypedLineEdit edit box and
// completer) and the Enter key that commits the typed text.
#include "widgets/IdComboBox.h"

#include "core/Translation.h"
#include "widgets/ScopedUpdates.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kIdRole = Qt::UserRole;

// The edit box of a typed list. Enter goes to CommitTypedItem here rather than through an event
// filter: while the completer's drop-down is open it hands keys straight to the edit box.
class TTypedLineEdit : public QLineEdit
{
public:
    explicit TTypedLineEdit(TIdComboBox *list)
        : QLineEdit(list)
        , m_list(list)
    {
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
        if (enter && plain && !m_list->commitsOnEnter()) {
            if (QCompleter *completer = m_list->completer(); completer && completer->popup())
                completer->popup()->hide();
            event->accept();
            emit m_list->enterPressed();
            return;
        }
        if (enter && plain && CommitTypedItem(m_list, 13)) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QLineEdit::focusInEvent(event);
        // As in any drop-down list: the shown item is selected, so typing replaces it.
        if (event->reason() != Qt::PopupFocusReason)
            QTimer::singleShot(0, this, [this] { selectAll(); });
    }

private:
    TIdComboBox *m_list;
};

// Draws every item on one line: a catalogue text with line breaks is one item, not two rows.
class TSingleLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = SingleLineText(option->text);
    }
};

// Widens the completer's drop-down of a typed list as the list's own drop-down, within the
// screen: the completer gives it only the box's width.
class TPopupWidener : public QObject
{
public:
    TPopupWidener(TIdComboBox *list, QWidget *popup)
        : QObject(popup)
        , m_list(list)
    {
        popup->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *popup = static_cast<QWidget *>(watched);
            QRect place = popup->geometry();
            place.setWidth(std::max(place.width(), m_list->popupWidth()));
            if (const QScreen *screen = m_list->screen()) {
                const QRect free = screen->availableGeometry();
                if (place.right() > free.right())
                    place.moveRight(free.right());
                if (place.left() < free.left())
                    place.moveLeft(free.left());
            }
            popup->setGeometry(place);
        }
        return false;
    }

private:
    TIdComboBox *m_list;
};

} // namespace

QString SingleLineText(const QString &text)
{
    // The item views hand texts over with their line feeds as Unicode line separators.
    const auto isBreak = [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator;
    };
    if (std::none_of(text.begin(), text.end(), isBreak))
        return text;
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar &c : line)
        if (isBreak(c))
            c = u' ';
    return line;
}

TIdComboBox::TIdComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setInsertPolicy(QComboBox::NoInsert);
    setItemDelegate(new TSingleLineDelegate(this));
    connect(this, qOverload<int>(&QComboBox::activated), this, [this] { emit itemSelected(); });
}

void TIdComboBox::setTypeable(bool typeable)
{
    if (typeable == isEditable())
        return;
    if (!typeable) {
        setEditable(false);
        return;
    }
    setEditable(true);
    setLineEdit(new TTypedLineEdit(this));
    setInsertPolicy(QComboBox::NoInsert);
    auto *completer = new QCompleter(model(), this);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionColumn(modelColumn());
    setCompleter(completer);
    completer->popup()->setItemDelegate(new TSingleLineDelegate(completer->popup()));
    new TPopupWidener(this, completer->popup());
    // QComboBox moves its selection to the completed row itself, but reports no choice.
    connect(completer, qOverload<const QModelIndex &>(&QCompleter::activated), this,
            &TIdComboBox::completerActivated);
}

int TIdComboBox::popupWidth() const
{
    const QFontMetrics metrics(view()->font());
    int text = 0;
    for (int i = 0; i < count(); ++i)
        text = std::max(text, metrics.horizontalAdvance(SingleLineText(itemText(i))));
    // The item's margins, the frame and a scroll bar when the items do not all fit.
    const int chrome = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 16
        + 2 * view()->frameWidth()
        + (count() > maxVisibleItems() ? view()->verticalScrollBar()->sizeHint().width() : 0);
    int width = std::max(this->width(), text + chrome);
    if (const QScreen *shown = screen())
        width = std::min(width, shown->availableGeometry().width());
    return width;
}

void TIdComboBox::showPopup()
{
    // As wide as the longest item, within the screen; never narrower than the box.
    view()->setMinimumWidth(popupWidth());
    QComboBox::showPopup();
}

void TIdComboBox::paintEvent(QPaintEvent *event)
{
    if (isEditable()) {
        QComboBox::paintEvent(event);
        return;
    }
    // The chosen item on one line, as in the drop-down.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = SingleLineText(option.currentText);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void TIdComboBox::completerActivated(const QModelIndex &index)
{
    if (index.isValid())
        emit itemSelected();
}

void TIdComboBox::addIdItem(const QString &text, int id)
{
    addItem(text, id);
}

int TIdComboBox::itemId(int index) const
{
    if (index < 0 || index >= count())
        return -1;
    return itemData(index, kIdRole).toInt();
}

int TIdComboBox::findId(int id) const
{
    return findData(id, kIdRole);
}

int TIdComboBox::selectIdOrFirst(int id)
{
    const int index = findId(id);
    setCurrentIndex(index >= 0 ? index : (count() > 0 ? 0 : -1));
    return currentIndex();
}

void TIdComboBox::setSingleItem(const QString &text)
{
    TScopedUpdates batch(this);
    clear();
    addIdItem(text, 0);
    setCurrentIndex(0);
}

void TIdComboBox::resetToAll()
{
    setSingleItem(_("All"));
}

namespace {

// The one item the list's completer offers for `typed` (by its own rule: containing or
// starting with the text, ignoring case), or -1 when it offers none or several.
int SingleCompletion(const TIdComboBox *list, const QString &typed)
{
    const QCompleter *completer = list->completer();
    if (!completer || typed.isEmpty())
        return -1;
    const bool contains = completer->filterMode() == Qt::MatchContains;
    int found = -1;
    for (int i = 0; i < list->count(); ++i) {
        const QString text = list->itemText(i);
        const bool match = contains ? text.contains(typed, Qt::CaseInsensitive)
                                    : text.startsWith(typed, Qt::CaseInsensitive);
        if (!match)
            continue;
        if (found >= 0)
            return -1;
        found = i;
    }
    return found;
}

} // namespace

bool CommitTypedItem(TIdComboBox *list, int key)
{
    if (key != 13 || !list)
        return false;
    const QString typed = list->currentText();
    int index = -1;
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemText(i).compare(typed, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    }
    if (index < 0)
        index = std::max(SingleCompletion(list, typed), 0);
    if (QCompleter *completer = list->completer(); completer && completer->popup())
        completer->popup()->hide();
    list->setCurrentIndex(list->count() > 0 ? index : -1);
    list->runSelectionHandler();
    return true;
}
