// TIdComboBox: the drop-down list of every window, keeping a catalogue ID with each item;
// CommitTypedItem: the Enter key of typed lists.
#pragma once

#include <QComboBox>

// A drop-down list whose items each keep an integer ID beside their text (0 for "All",
// "Select..." and "Guest"; catalogue IDs are positive). It also remembers the index of the item
// its query was last moved to (SyncedIndex, see ComboQuery.h).
//
// Typed lists (setTypeable(true)) are editable: while the user types, the matching items drop
// down; a choice closes them; Enter commits the typed text with CommitTypedItem.
//
// `itemSelected` is the list's selection handler: it fires when the user picks an item (from
// the drop-down, by the keyboard, or by Enter), never when the program changes the selection.
class TIdComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TIdComboBox(QWidget *parent = nullptr);

    void setTypeable(bool typeable);
    bool isTypeable() const { return isEditable(); }

    void addIdItem(const QString &text, int id);
    // The ID kept with an item; -1 (none) for an index out of range.
    int itemId(int index) const;
    int currentId() const { return itemId(currentIndex()); }
    int findId(int id) const; // -1 when no item has it
    // Selects the item with the ID, or item 0 when none has it. Returns the selected index.
    int selectIdOrFirst(int id);

    int syncedIndex() const { return m_syncedIndex; }
    void setSyncedIndex(int index) { m_syncedIndex = index; }

    // Clears the list and gives it the single item `text` with ID 0, selected, in one repaint.
    void setSingleItem(const QString &text);
    // setSingleItem with "All" (translated).
    void resetToAll();

    // Runs the selection handler as a user's choice would.
    void runSelectionHandler() { emit itemSelected(); }

    // Whether Enter in a typed list commits the typed item (the navigation lists, the vendor and
    // group lists). Off: Enter leaves the typed text as it is and only reports enterPressed (the
    // login name list, where Enter is the login's OK).
    void setCommitOnEnter(bool commit) { m_commitOnEnter = commit; }
    bool commitsOnEnter() const { return m_commitOnEnter; }

    // The drop-down's width: the longest item's on one line, at least the box's, at most the
    // screen's.
    int popupWidth() const;
    void showPopup() override;

signals:
    void itemSelected();
    void enterPressed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void completerActivated(const QModelIndex &index);

    int m_syncedIndex = -1;
    bool m_commitOnEnter = true;
};

// A list item's text as one line: its line breaks become spaces.
QString SingleLineText(const QString &text);

// The Enter-key behaviour of every typed list: only Enter (character code 13) is handled;
// other keys pass (false). The first item whose text equals the typed text, ignoring letter
// case, is selected; else the one item the drop-down completes the text to ("toy" to TOYOTA);
// else item 0; then the list's selection handler runs.
bool CommitTypedItem(TIdComboBox *list, int key);
