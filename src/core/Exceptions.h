// EComCodeException: root of our error classes; DRAVOK_DECLARE_EXCEPTION adds one in a line.
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Root of the errors our low-level classes raise; each carries only a message.
class EComCodeException : public std::exception
{
public:
    explicit EComCodeException(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    {
    }
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Declares a named error class of the family in one line. A class name cannot be parenthesised.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define DRAVOK_DECLARE_EXCEPTION(Name, Base)                                                       \
    class Name : public Base                                                                       \
    {                                                                                              \
    public:                                                                                        \
        using Base::Base;                                                                          \
    };
// NOLINTEND(bugprone-macro-parentheses)

DRAVOK_DECLARE_EXCEPTION(EHashException, EComCodeException)
