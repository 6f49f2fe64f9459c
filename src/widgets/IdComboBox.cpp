// TIdComboBox and CommitTypedItem: ID items, typed lists (their TTypedLineEdit edit box and
// completer) and the Enter key that commits the typed text.
#include "widgets/IdComboBox.h"

#include "core/Translation.h"
#include "widgets/ScopedUpdates.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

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

} // namespace

TIdComboBox::TIdComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setInsertPolicy(QComboBox::NoInsert);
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
    // QComboBox moves its selection to the completed row itself, but reports no choice.
    connect(completer, qOverload<const QModelIndex &>(&QCompleter::activated), this,
            &TIdComboBox::completerActivated);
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

bool CommitTypedItem(TIdComboBox *list, int key)
{
    if (key != 13 || !list)
        return false;
    const QString typed = list->currentText();
    int index = 0;
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemText(i).compare(typed, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    }
    if (QCompleter *completer = list->completer(); completer && completer->popup())
        completer->popup()->hide();
    list->setCurrentIndex(list->count() > 0 ? index : -1);
    list->runSelectionHandler();
    return true;
}
