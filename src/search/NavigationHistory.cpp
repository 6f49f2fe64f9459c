// TNavigationHistory: the two stacks of Back and Forward.
#include "search/NavigationHistory.h"

// Moves points between two stacks whose newest entry is at the back. Stepping either way pops one
// stack and pushes the point being left onto the other, while a jump empties the forward stack.
// With a depth of 50, the 51st point pushes out the oldest.
void TNavigationHistory::Push(std::deque<TNavigationPoint> &stack, const TNavigationPoint &point)
{
    stack.push_back(point);
    while (stack.size() > m_depth)
        stack.pop_front();
}

void TNavigationHistory::Jumped(const TNavigationPoint &replaced)
{
    Push(m_back, replaced);
    m_forward.clear();
}

std::optional<TNavigationPoint> TNavigationHistory::Back(const TNavigationPoint &current)
{
    // Returning before `current` is stored leaves both stacks unchanged.
    if (m_back.empty())
        return std::nullopt;
    TNavigationPoint point = m_back.back();
    m_back.pop_back();
    Push(m_forward, current);
    return point;
}

std::optional<TNavigationPoint> TNavigationHistory::Forward(const TNavigationPoint &current)
{
    if (m_forward.empty())
        return std::nullopt;
    TNavigationPoint point = m_forward.back();
    m_forward.pop_back();
    Push(m_back, current);
    return point;
}

void TNavigationHistory::Clear()
{
    m_back.clear();
    m_forward.clear();
}
