// TFeedbackDialog: building the dialog, keeping the comment within its length, and sending the
// report with the server's verdict.
#include "dialogs/FeedbackDialog.h"

#include "accounts/Session.h"
#include "core/AppContext.h"
#include "core/Prompt.h"
#include "core/Translation.h"
#include "server/FormFields.h"
#include "server/ServerConnector.h"
#include "server/ServerReplies.h"
#include "server/ServerRequests.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Keeps a comment field at its maximum length: what an insertion would add beyond it is dropped
// from the end of that insertion, so the text typed before stays as it was.
void LimitLength(QPlainTextEdit *edit, int maxLength)
{
    QTextDocument *doc = edit->document();
    // The signal arrives after the text has changed, so the excess can be measured but must be
    // removed again. That removal emits the signal once more, and the nested call returns at the
    // check below because nothing was added. With the edit as context object, the connection ends
    // when the edit is destroyed.
    QObject::connect(doc, &QTextDocument::contentsChange, edit,
                     [edit, doc, maxLength](int position, int, int added) {
                         const int length = doc->characterCount() - 1; // the final paragraph mark
                         const int excess = length - maxLength;
                         if (excess <= 0 || added <= 0)
                             return;
                         // With a limit of 8192 and 8190 characters present, pasting 5 at position
                         // 100 gives an excess of 3: positions 102 to 105 go, and the first 2
                         // pasted characters stay. Capping the cut at the added length keeps the
                         // selection from reaching text before the insertion.
                         const int cut = std::min(excess, added);
                         QTextCursor cursor(doc);
                         cursor.setPosition(position + added - cut);
                         cursor.setPosition(position + added, QTextCursor::KeepAnchor);
                         cursor.removeSelectedText();
                         // Puts the caret where the kept part of the insertion ends.
                         edit->setTextCursor(cursor);
                     });
}

} // namespace

// Builds the widgets at fixed positions and reads nothing from the source yet. The code, the name
// and the default type are filled in by takePart when the dialog is shown, so one dialog object
// can serve several parts in turn.
TFeedbackDialog::TFeedbackDialog(TFeedbackSource source, QWidget *parent)
    : QDialog(parent)
    , m_source(std::move(source))
{
    setObjectName(QStringLiteral("DetFeedBackForm"));
    setWindowTitle(_("Feedback"));
    setFixedSize(334, 268);
    setModal(true);

    m_codeLabel = new QLabel(this);
    m_codeLabel->setObjectName(QStringLiteral("CodeLabel"));
    QFont codeFont = font();
    codeFont.setBold(true);
    codeFont.setPixelSize(13);
    m_codeLabel->setFont(codeFont);
    m_codeLabel->setGeometry(4, 4, 326, 16);
    m_nameLabel = new QLabel(this);
    m_nameLabel->setObjectName(QStringLiteral("NameLabel"));
    QFont nameFont = codeFont;
    nameFont.setPixelSize(11);
    m_nameLabel->setFont(nameFont);
    m_nameLabel->setGeometry(4, 20, 326, 14);

    auto *group = new QGroupBox(_("Type:"), this);
    group->setObjectName(QStringLiteral("FBType"));
    group->setGeometry(4, 34, 326, 105);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(8, 2, 8, 2);
    groupLayout->setSpacing(0);
    m_types = new QButtonGroup(this);
    // QT_TRANSLATE_NOOP marks the texts for translation without translating them; the lookup
    // happens in the loop, through _().
    const std::pair<const char *, int> items[] = {
        {QT_TRANSLATE_NOOP("", "Incorrect OEM"), kFeedbackIncorrectOem},
        {QT_TRANSLATE_NOOP("", "Incorrect description"), kFeedbackIncorrectDescription},
        {QT_TRANSLATE_NOOP("", "Wrong photo"), kFeedbackWrongPhoto},
        {QT_TRANSLATE_NOOP("", "Wrong scheme"), kFeedbackWrongScheme},
        {QT_TRANSLATE_NOOP("", "Other"), kFeedbackOther},
    };
    for (const auto &[text, id] : items) {
        auto *button = new QRadioButton(_(text), group);
        groupLayout->addWidget(button);
        // The type number doubles as the button id, so checkedId() gives the value to send without
        // a second table.
        m_types->addButton(button, id);
    }

    m_comment = new QPlainTextEdit(this);
    m_comment->setObjectName(QStringLiteral("FBMemo"));
    m_comment->setGeometry(4, 142, 326, 90);
    m_comment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LimitLength(m_comment, kFeedbackMaxComment);

    m_okButton = new QPushButton(_("OK"), this);
    m_okButton->setObjectName(QStringLiteral("OKButton"));
    m_okButton->setGeometry(172, 238, 75, 25);
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(_("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    m_cancelButton->setGeometry(253, 238, 75, 25);
    // OK leads to Send, not straight to accept, because the outcome of sending decides whether the
    // dialog closes.
    connect(m_okButton, &QPushButton::clicked, this, &TFeedbackDialog::Send);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TFeedbackDialog::showEvent(QShowEvent *event)
{
    // A spontaneous show event comes from the window system, for instance when a minimized window
    // is restored. Resetting the form then would wipe a comment being typed.
    if (!event->spontaneous())
        takePart();
    QDialog::showEvent(event);
    // Centres on the parent's top-level window. For a centre at (500, 400), this 334 x 268 dialog
    // has its own centre at (166, 133) and moves to (334, 267).
    if (parentWidget())
        move(parentWidget()->window()->geometry().center() - rect().center());
}

void TFeedbackDialog::takePart()
{
    // Checking one item of the exclusive group clears the earlier choice, so each showing starts
    // from "Other" with an empty comment.
    m_types->button(kFeedbackOther)->setChecked(true);
    m_comment->clear();
    // Calling an empty std::function throws, so each callback is tested before use. The code and
    // name are copied, and Send uses these copies, so the report names the part the labels show.
    if (m_source.Loaded && m_source.Loaded()) {
        m_code = m_source.Code ? m_source.Code() : QString();
        m_name = m_source.Name ? m_source.Name() : QString();
        m_codeLabel->setText(m_code);
        m_nameLabel->setText(m_name);
    }
}

int TFeedbackDialog::SelectedType() const
{
    // checkedId() is -1 when no button is checked, and the report types are all positive.
    const int id = m_types->checkedId();
    return id < 0 ? int(kFeedbackOther) : id;
}

void TFeedbackDialog::Send()
{
    const int type = SelectedType();
    // Asked again at sending time; without a loaded part nothing is sent and the dialog stays
    // open.
    if (!m_source.Loaded || !m_source.Loaded())
        return;
    const TAppContext &app = AppContext();
    // The order matters: the session check, which may log in again, is not run in offline mode or
    // without an online session. The leading :: selects the global function, used when the source
    // supplies none.
    const bool session = !app.OfflineMode && app.OnlineSession
        && (m_source.EnsureSession ? m_source.EnsureSession()
                                   : ::EnsureSession(kSessionReloginIfChanged));
    if (!session) {
        ShowMessage(TPromptKind::Information, QStringLiteral("Not released yet."));
        return;
    }
    // Field names carry their own equals sign, and texts go as UTF-8. A "Wrong photo" report is
    // sent with type= and 3.
    TFormFields fields;
    fields.AddField("language=", app.LanguageCode.toUtf8());
    fields.AddField("vendor=", (m_source.VendorName ? m_source.VendorName() : QString()).toUtf8());
    fields.AddField("code=", m_code.toUtf8());
    fields.AddField("name=", m_name.toUtf8());
    fields.AddField("type=", QByteArray::number(type));
    fields.AddField("desc=", m_comment->toPlainText().toUtf8());
    QString reply;
    try {
        const QByteArray url = RequestUrl(TServerRequest::Feedback);
        QByteArray body;
        // A PostForm supplied by the source replaces the process's connector, which is then not
        // asked for at all.
        if (m_source.PostForm) {
            body = m_source.PostForm(url, fields);
        } else {
            TServerConnector *connector = ServerConnector();
            if (!connector)
                throw EKvorInetError(QStringLiteral("no connection"));
            body = connector->PostForm(url, fields);
        }
        reply = QString::fromUtf8(body);
    } catch (const std::exception &) {
        // Neither accept nor reject is called here, so the typed comment survives and OK can be
        // pressed again.
        ShowMessage(TPromptKind::Warning,
                    _("Unable to establish an internet connection. The connection is broken or "
                      "server is overloaded. Check the connection and try again layer. Also the "
                      "an internet connection can be blocked by antiviral software or "
                      "firewalls."));
        return; // the user may try again
    }
    // Tested before ACCEPTED, so a reply containing both words counts as an error. Unlike a failed
    // connection, a refusal closes the dialog, and the comment is cleared at the next showing.
    if (reply.contains(QLatin1String("ERROR:"))) {
        ShowMessage(TPromptKind::Warning, ReplyErrorMessage(reply)); // the server's own words
        reject();
    } else if (reply.contains(QLatin1String("ACCEPTED"))) {
        accept();
    } else {
        // Reached by a reply with neither marker, an empty one included. It too closes the dialog
        // as rejected, so a caller can tell it from an accepted report.
        ShowMessage(TPromptKind::Warning,
                    _("An unknown error occurred while processing the request on server. May be "
                      "it's temporary problem with web server."));
        reject();
    }
}
