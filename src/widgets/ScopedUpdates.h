// TScopedUpdates: holds a widget's painting while a list is refilled, so it repaints once.
#pragma once

#include <QPointer>
#include <QWidget>

// Suspends a widget's painting while it lives and restores the previous state on the way out,
// also when an error leaves the scope.
class TScopedUpdates
{
public:
    explicit TScopedUpdates(QWidget *widget)
        : m_widget(widget)
        , m_was(widget && widget->updatesEnabled())
    {
        if (m_widget)
            m_widget->setUpdatesEnabled(false);
    }
    ~TScopedUpdates()
    {
        if (m_widget && m_was)
            m_widget->setUpdatesEnabled(true);
    }
    TScopedUpdates(const TScopedUpdates &) = delete;
    TScopedUpdates &operator=(const TScopedUpdates &) = delete;

private:
    QPointer<QWidget> m_widget;
    bool m_was;
};
