// TMainState, TGroupChoice: the main window's navigation and search state; TSearchHoldRaise
// holds searches back for a scope.
#pragma once

#include "lookup/LookupCriteria.h"

#include <QString>
#include <atomic>
#include <cstdint>

// The vendor and group choice. It lives in the main window and survives every splash window:
// a new splash window starts from the previous choice.
struct TGroupChoice
{
    int32_t SelectedVendorID = 0; // 0 while none is chosen
    int32_t SelectedGroupID = 0; // 0: all groups of the vendor
    bool TrueModelMode = false; // compatibility by car tables, else by text links
    lookup::TKindSet GroupSpecialKinds;
};

// The main window's state, shared with the panels and the start-up sequence that read and set
// it. Initial values are those of the main window's creation; the start-up sequence resets the
// navigation part each time it runs.
struct TMainState : TGroupChoice
{
    int LayoutMode = 0;
    bool Closing = false;
    bool UpdatesDisabled = false;
    bool KeepExeFlag = false;
    uint16_t CurrentYear = 0;
    // 2 or more ignores search requests, 0 or 1 accepts them, negative runs the next one at once.
    // The search worker reads it, hence atomic.
    std::atomic<int> SearchHold {2};
    bool PropertyKindsChanged = false;
    QString SelectedVendorName;
    int32_t FakeModelIndex = -1;
    int32_t MarkID = 0;
    int32_t ModelID = 0;
    int32_t BodyID = 0;
    bool BodyListMarkWide = false;
    int32_t EngineID = 0;
    int32_t TransmissionID = 0;
    int32_t SubGroupID = 0;
    lookup::TKindSet PropertyKinds;
    bool ChangingGroup = false;
};

// Raises SearchHold for a scope and lowers it again however the scope ends.
class TSearchHoldRaise
{
public:
    explicit TSearchHoldRaise(std::atomic<int> &hold, int by = 2)
        : m_hold(hold)
        , m_by(by)
    {
        m_hold += m_by;
    }
    ~TSearchHoldRaise() { m_hold -= m_by; }
    TSearchHoldRaise(const TSearchHoldRaise &) = delete;
    TSearchHoldRaise &operator=(const TSearchHoldRaise &) = delete;

private:
    std::atomic<int> &m_hold;
    int m_by;
};
