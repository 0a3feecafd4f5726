// CGraphStr: the definition of one open trend graph window as the main window's list keeps it:
// its curve variables, whether it draws a sum curve, whether the run cycle feeds it (a live
// window) and its frame. The run cycle's graph phase reaches the window through it.
#pragma once

#include "korvo/tools/TrendGraphDefinition.h"

#include "platform/base/Object.h"

class CGraphSplitter;
class CPMaker;

class CGraphStr : public CObject, public CTrendGraphDefinition
{
public:
    CGraphStr() = default;

    UINT GetWindowId() const override { return m_nWindowId; }
    BOOL IsActive() const override { return m_bLive; }
    int GetStepCount() const override { return m_nCount + (m_bSum ? 1 : 0); }
    BOOL UpdateSamples(RECT& drawing) override;
    void DrawStep(CDC& dc, int step) override;
    void CopyToScreen(CDC& source, CRgn& region) override;
    void CloseWindow() override;

    // The frame and the id the list knows it by.
    void SetFrame(CGraphSplitter* frame);

    CPMaker* m_curves[4] = {};
    int m_nCount = 0;
    CGraphSplitter* m_pFrame = nullptr;
    BOOL m_bSum = FALSE;
    BOOL m_bLive = FALSE;

private:
    UINT m_nWindowId = 0;
};
