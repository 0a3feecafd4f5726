// The application and its main window as graphic objects reach them (the font and bitmap
// tables, the pattern brush, the memory device context, the paint region of the page being
// painted), installed while the program runs.
#pragma once

#include "korvo/objects/ObjectLinks.h"

class CKorvolibApp;
class CMainFrame;

class CMainFrameObjectLink : public CObjectApplicationLink
{
public:
    CMainFrameObjectLink(CKorvolibApp& app, CMainFrame& frame) : m_app(app), m_frame(frame) {}

    CFontBitmapTables* GetFontBitmapTables() override;
    CBrush* GetPatternBrush() override;
    CDC* GetMemoryDC() override;
    CRgn* GetPaintClipRegion() override;

private:
    CKorvolibApp& m_app;
    CMainFrame& m_frame;
};

// Points the objects' application link at this application and main frame;
// RemoveGraphicObjectLinks takes it away before the frame goes.
void InstallGraphicObjectLinks(CKorvolibApp& app, CMainFrame& frame);
void RemoveGraphicObjectLinks();
