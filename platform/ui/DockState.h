// CDockState: where a frame's bars are (docked on which edge, in which row and place, or
// floating where) and whether they are shown, so that a layout can be saved and restored:
// in the program's profile (SaveState/LoadState) or in an archive (Serialize).
//
// Both stored forms are our own. In an archive, little-endian: u32 magic 0x5344424B ("KBDS"),
// u16 version 1, u16 bar count, i32 screen width, i32 screen height, then per bar: u32 bar id,
// u8 flags (1 shown, 2 floating, 4 horizontal), u8 0, u16 dock bar id (0 when floating),
// i16 row, i16 column, i32 x, i32 y (the floating position on the screen). A block of
// another form throws CArchiveException(badSchema), so that the caller falls back to the
// default layout. In the profile: section "<name>-Summary" with Bars, ScreenCX and ScreenCY,
// and per bar a section "<name>-Bar<n>" with BarID, Visible, Floating, Horz, DockBarID, Row,
// Column, XPos and YPos.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/Rect.h"
#include "platform/base/String.h"

#include <vector>

class CArchive;

struct CControlBarInfo
{
    UINT m_nBarID = 0;
    BOOL m_bVisible = TRUE;
    BOOL m_bFloating = FALSE;
    BOOL m_bHorz = TRUE;
    UINT m_uDockBarID = 0;
    int m_nRow = 0;
    int m_nColumn = 0;
    CPoint m_pointPos{0, 0};
};

class CDockState : public CObject
{
    DECLARE_SERIAL(CDockState)
public:
    CDockState() = default;
    ~CDockState() override = default;

    void Serialize(CArchive& ar) override;
    void SaveState(LPCSTR profileName) const;
    // FALSE (and the state empty) when the profile has no layout of that name or a damaged one.
    BOOL LoadState(LPCSTR profileName);
    void Clear();
    // The screen the layout was saved on; floating positions are scaled to the screen now.
    CSize GetScreenSize() const { return m_sizeScreen; }

    std::vector<CControlBarInfo> m_arrBarInfo;
    CSize m_sizeScreen{0, 0};

    static constexpr DWORD kMagic = 0x5344424B;
    static constexpr WORD kVersion = 1;
};
