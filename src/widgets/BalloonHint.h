// TBalloonHint: a speech-balloon hint that points at a control and closes by itself; the login
// panel shows its password recovery advice in one.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QToolButton;

// A balloon hint: a rounded speech balloon with an icon, a bold title, a text and a close
// button, pointing at a control. It opens to the right of and below the control's centre and
// closes by itself after the given time, on its close button, or on hideHint().
class TBalloonHint : public QWidget
{
    Q_OBJECT
public:
    enum class Icon { None, Information, Warning, Error };

    explicit TBalloonHint(QWidget *parent = nullptr);

    void setIcon(Icon icon);
    Icon icon() const { return m_icon; }

    // Shows the hint at `anchor`; a timeout of 0 or less keeps it open until it is closed.
    void showAt(QWidget *anchor, const QString &title, const QString &text, int timeoutMs);
    void hideHint();

    QString title() const;
    QString text() const;
    QWidget *anchor() const { return m_anchor; }

    static constexpr int kTail = 12; // height of the balloon's pointer

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPainterPath shape() const;

    Icon m_icon = Icon::Warning;
    QLabel *m_iconLabel;
    QLabel *m_title;
    QLabel *m_text;
    QToolButton *m_close;
    QTimer m_timer;
    QPointer<QWidget> m_anchor;
};
