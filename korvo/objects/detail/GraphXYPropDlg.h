// CGraphXYPropDlg: the property dialog of the XY graph (dialog 144): value type, background and
// frame, segment count, where X and Y come from and their ranges, segment visibility and
// colours (through the colour table dialog), line width and style.
#pragma once

#include "korvo/objects/GraphXY.h"
#include "korvo/objects/ProperDlg.h"

class CGraphXYPropDlg : public CProperDlg
{
    DECLARE_DYNAMIC(CGraphXYPropDlg)
public:
    // Works on a clone of `graph`.
    CGraphXYPropDlg(const CGraphXY& graph, int mode, CWnd* parent);

    void UpdateControls() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void DrawPreview(CDC* dc, const RECT& rect) override;

    CGraphXY* GetGraph() const { return m_pGraph; }

private:
    BOOL HandleClick(int id);
    BOOL HandleEditDone(int id);

    CGraphXY* m_pGraph;
};
