// TFeedbackDialog: the dialog that reports an error in the catalogue entry of the shown part to
// the maker's server; TFeedbackSource is what it reads and calls.
#pragma once

#include <QDialog>
#include <functional>

class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TFormFields;

// What the dialog reads of the detail panel and the main window, and the two server steps it
// takes. Empty server steps use the process's session check and connector.
struct TFeedbackSource
{
    std::function<bool()> Loaded; // the detail panel shows a part
    std::function<QString()> Code; // its code field
    std::function<QString()> Name; // its title
    std::function<QString()> VendorName; // the chosen vendor
    // The session check with relogin when the identifier changed.
    std::function<bool()> EnsureSession;
    // Sends the fields to the URL; raises on a failed connection.
    std::function<QByteArray(const QByteArray &url, const TFormFields &fields)> PostForm;
};

// The report types, sent as "type=".
enum TFeedbackType : int {
    kFeedbackIncorrectOem = 1,
    kFeedbackIncorrectDescription = 2,
    kFeedbackWrongPhoto = 3,
    kFeedbackWrongScheme = 4,
    kFeedbackOther = 255,
};

inline constexpr int kFeedbackMaxComment = 8192;

// The feedback dialog: the part's code and name, the type of the error and a comment. OK sends
// them to the server; an accepted report closes the dialog.
class TFeedbackDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TFeedbackDialog(TFeedbackSource source, QWidget *parent = nullptr);

    // The type number of the selected item; "Other" when none is selected.
    int SelectedType() const;
    // What OK does: sends the report; the dialog closes only on a server verdict.
    void Send();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void takePart();
    TFeedbackSource m_source;
    QLabel *m_codeLabel = nullptr;
    QLabel *m_nameLabel = nullptr;
    QButtonGroup *m_types = nullptr; // the type items, by type number
    QPlainTextEdit *m_comment = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QString m_code;
    QString m_name;
};
