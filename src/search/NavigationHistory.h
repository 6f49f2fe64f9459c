// TNavigationPoint and TNavigationHistory: the Back and Forward history of the navigation.
#pragma once

#include "lookup/LookupCriteria.h"

#include <cstdint>
#include <deque>
#include <optional>

// What Back restores: the criteria of the search (the choices of the navigation lists, the
// filter texts, the types and dimensions of the property panels), whether the body list showed
// all bodies of the mark, and the part that was current in the result list.
struct TNavigationPoint
{
    lookup::SearchCriteria Criteria;
    bool BodyAll = false; // all bodies of the mark listed
    int32_t PartID = -1; // current part, -1 none
    bool operator==(const TNavigationPoint &) const = default;
};

// Browser-like history: a jump remembers the point it replaces and forgets what lay ahead; Back
// returns to the last remembered point and keeps the one it leaves for Forward; a change the
// user makes by hand forgets what lies ahead. At most `depth` points are kept each way.
class TNavigationHistory
{
public:
    explicit TNavigationHistory(size_t depth = 50)
        : m_depth(depth)
    {
    }

    void Jumped(const TNavigationPoint &replaced);
    // The point to restore, or nothing when there is none; `current` goes the other way.
    std::optional<TNavigationPoint> Back(const TNavigationPoint &current);
    std::optional<TNavigationPoint> Forward(const TNavigationPoint &current);
    void ChangedByHand() { m_forward.clear(); }
    void Clear();

    bool CanGoBack() const { return !m_back.empty(); }
    bool CanGoForward() const { return !m_forward.empty(); }
    size_t BackDepth() const { return m_back.size(); }
    size_t ForwardDepth() const { return m_forward.size(); }

private:
    void Push(std::deque<TNavigationPoint> &stack, const TNavigationPoint &point);

    size_t m_depth;
    std::deque<TNavigationPoint> m_back;
    std::deque<TNavigationPoint> m_forward;
};
