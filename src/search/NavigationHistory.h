// TNavigationPoint and TNavigationHistory: the Back and Forward history of the navigation.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>

// The type and the dimensions entered on one property panel.
struct TPropertyChoice
{
    int32_t Type = -1;
    std::array<double, 5> Value {};
    bool operator==(const TPropertyChoice &) const = default;
};

// What Back restores: the choices of the navigation lists, the filter texts and dimensions and
// the part that was current in the result list.
struct TNavigationPoint
{
    int32_t SubGroupID = 0;
    int32_t MarkID = 0;
    int32_t ModelID = 0;
    int32_t BodyID = 0;
    bool BodyAll = false; // all bodies of the mark listed
    int32_t PeriodID = 0; // release period item ID
    int32_t EngineID = 0;
    int32_t TransmissionID = 0;
    std::optional<QString> TextLink; // text-link mode
    int32_t SortID = 1;
    QString CodeText;
    QString NameText;
    QString OemText;
    // CV joint, arm bush, bearing, cylinder piston, brake pad (the order of TPropertyKind).
    std::array<TPropertyChoice, 5> Properties;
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
