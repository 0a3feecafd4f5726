// CDockState: the bars' layout in an archive and in the program's profile, in our own form.
#include "platform/ui/DockState.h"

#include "platform/base/Archive.h"
#include "platform/base/Exception.h"
#include "platform/ui/WinApp.h"

#include <cstdio>

// Moves the bar records and the screen size between memory and two independent stores, a binary
// archive and profile sections. Serialize reads into locals and replaces the layout only when
// every record has passed, so a refused archive leaves the old layout in place. LoadState clears
// the layout first and fills it directly, clearing it again when a record is damaged. Both writers
// store dock bar id 0 for a floating bar.
IMPLEMENT_SERIAL(CDockState, CObject, 0)

namespace
{
// The flags are combined in one byte: a bar that is shown, docked and horizontal gives 0x01 | 0x04
// = 0x05.
constexpr BYTE kVisible = 0x01;
constexpr BYTE kFloating = 0x02;
constexpr BYTE kHorizontal = 0x04;
// Bars a frame can hold, and the bytes one bar takes in the archive.
constexpr WORD kMostBars = 256;
// Comes to 20 bytes. The terms follow the fields as Serialize writes them, so a change to the
// record must be made in both places.
constexpr ULONGLONG kBarBytes = 4 + 1 + 1 + 2 + 2 + 2 + 4 + 4;

// A null profile name counts as empty; "Layout" with "-Bar2" gives "Layout-Bar2".
CString SectionName(LPCSTR profileName, LPCSTR suffix)
{
    return CString(profileName ? profileName : "") + suffix;
}
} // namespace

void CDockState::Clear()
{
    m_arrBarInfo.clear();
    m_sizeScreen = CSize(0, 0);
}

void CDockState::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // Checked before the first byte is written, because the reader refuses more than 256 bars;
        // exactly 256 still passes.
        if (m_arrBarInfo.size() > kMostBars)
            AfxThrowArchiveException(CArchiveException::generic);
        ar << kMagic << kVersion << static_cast<WORD>(m_arrBarInfo.size());
        ar << static_cast<LONG>(m_sizeScreen.cx) << static_cast<LONG>(m_sizeScreen.cy);
        for (const CControlBarInfo& info : m_arrBarInfo)
        {
            BYTE flags = 0;
            if (info.m_bVisible)
                flags |= kVisible;
            if (info.m_bFloating)
                flags |= kFloating;
            if (info.m_bHorz)
                flags |= kHorizontal;
            // The order and width of these fields are the stored form, and the reader extracts
            // them the same way. The byte after the flags must stay 0, since the reader refuses
            // any other value.
            ar << static_cast<DWORD>(info.m_nBarID) << flags << static_cast<BYTE>(0)
               << static_cast<WORD>(info.m_bFloating ? 0 : info.m_uDockBarID)
               << static_cast<short>(info.m_nRow) << static_cast<short>(info.m_nColumn)
               << static_cast<LONG>(info.m_pointPos.x) << static_cast<LONG>(info.m_pointPos.y);
        }
        return;
    }
    // A layout in another form (written by another program) is refused whole, so that the
    // caller keeps its default layout.
    DWORD magic = 0;
    WORD version = 0;
    WORD count = 0;
    ar >> magic;
    if (magic != kMagic)
        AfxThrowArchiveException(CArchiveException::badSchema);
    ar >> version >> count;
    if (version != kVersion || count > kMostBars)
        AfxThrowArchiveException(CArchiveException::badSchema);
    // The 8 bytes are the two screen sizes; three bars ask for 8 + 3 * 20 = 68 bytes, before any
    // record is read.
    ar.RequireAvailable(8 + kBarBytes * count);
    LONG cx = 0;
    LONG cy = 0;
    ar >> cx >> cy;
    // Collected apart from m_arrBarInfo, so that an exception halfway leaves the object as it was.
    std::vector<CControlBarInfo> infos;
    for (WORD i = 0; i < count; ++i)
    {
        DWORD id = 0;
        BYTE flags = 0;
        BYTE reserved = 0;
        WORD dockBar = 0;
        short row = 0;
        short column = 0;
        LONG x = 0;
        LONG y = 0;
        ar >> id >> flags >> reserved >> dockBar >> row >> column >> x >> y;
        // A flag bit outside the three known ones, such as 0x08, marks the block as another form.
        // Row and column are signed, so a stored 0xFFFF arrives as -1 and is refused.
        if ((flags & ~(kVisible | kFloating | kHorizontal)) || reserved || row < 0 || column < 0)
            AfxThrowArchiveException(CArchiveException::badSchema);
        CControlBarInfo info;
        info.m_nBarID = id;
        info.m_bVisible = (flags & kVisible) != 0;
        info.m_bFloating = (flags & kFloating) != 0;
        info.m_bHorz = (flags & kHorizontal) != 0;
        info.m_uDockBarID = dockBar;
        info.m_nRow = row;
        info.m_nColumn = column;
        info.m_pointPos = CPoint(x, y);
        infos.push_back(info);
    }
    m_arrBarInfo = std::move(infos);
    m_sizeScreen = CSize(cx, cy);
}

void CDockState::SaveState(LPCSTR profileName) const
{
    CWinApp* app = AfxGetApp();
    if (!app || !profileName)
        return;
    const CString summary = SectionName(profileName, "-Summary");
    // Sections of bars that are no more go first.
    const int old = static_cast<int>(app->GetProfileInt(summary, "Bars", 0));
    for (int i = static_cast<int>(m_arrBarInfo.size()); i < old && i < kMostBars; ++i)
    {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "-Bar%d", i);
        // A null key removes the whole section, as with the Windows profile functions.
        app->WriteProfileString(SectionName(profileName, suffix), nullptr, nullptr);
    }
    app->WriteProfileInt(summary, "Bars", static_cast<int>(m_arrBarInfo.size()));
    app->WriteProfileInt(summary, "ScreenCX", static_cast<int>(m_sizeScreen.cx));
    app->WriteProfileInt(summary, "ScreenCY", static_cast<int>(m_sizeScreen.cy));
    for (std::size_t i = 0; i < m_arrBarInfo.size(); ++i)
    {
        const CControlBarInfo& info = m_arrBarInfo[i];
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "-Bar%d", static_cast<int>(i));
        const CString section = SectionName(profileName, suffix);
        app->WriteProfileInt(section, "BarID", static_cast<int>(info.m_nBarID));
        app->WriteProfileInt(section, "Visible", info.m_bVisible ? 1 : 0);
        app->WriteProfileInt(section, "Floating", info.m_bFloating ? 1 : 0);
        app->WriteProfileInt(section, "Horz", info.m_bHorz ? 1 : 0);
        app->WriteProfileInt(section, "DockBarID",
                             info.m_bFloating ? 0 : static_cast<int>(info.m_uDockBarID));
        app->WriteProfileInt(section, "Row", info.m_nRow);
        app->WriteProfileInt(section, "Column", info.m_nColumn);
        app->WriteProfileInt(section, "XPos", info.m_pointPos.x);
        app->WriteProfileInt(section, "YPos", info.m_pointPos.y);
    }
}

BOOL CDockState::LoadState(LPCSTR profileName)
{
    // Cleared first, so each early return leaves an empty layout.
    Clear();
    CWinApp* app = AfxGetApp();
    if (!app || !profileName)
        return FALSE;
    const CString summary = SectionName(profileName, "-Summary");
    // The default of -1 tells a missing layout from one saved with no bars: the first returns
    // FALSE, the second TRUE with an empty list.
    const int count = static_cast<int>(app->GetProfileInt(summary, "Bars", -1));
    if (count < 0 || count > kMostBars)
        return FALSE;
    m_sizeScreen = CSize(static_cast<int>(app->GetProfileInt(summary, "ScreenCX", 0)),
                         static_cast<int>(app->GetProfileInt(summary, "ScreenCY", 0)));
    for (int i = 0; i < count; ++i)
    {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "-Bar%d", i);
        const CString section = SectionName(profileName, suffix);
        CControlBarInfo info;
        info.m_nBarID = app->GetProfileInt(section, "BarID", 0);
        // An id of 0 means that the section or its BarID is missing. One such bar discards the
        // whole layout, not just that bar.
        if (info.m_nBarID == 0)
        {
            Clear();
            return FALSE;
        }
        // The defaults from here on match those of CControlBarInfo, so a missing value acts like a
        // fresh record; only BarID is required.
        info.m_bVisible = app->GetProfileInt(section, "Visible", 1) != 0;
        info.m_bFloating = app->GetProfileInt(section, "Floating", 0) != 0;
        info.m_bHorz = app->GetProfileInt(section, "Horz", 1) != 0;
        info.m_uDockBarID = app->GetProfileInt(section, "DockBarID", 0);
        info.m_nRow = static_cast<int>(app->GetProfileInt(section, "Row", 0));
        info.m_nColumn = static_cast<int>(app->GetProfileInt(section, "Column", 0));
        info.m_pointPos = CPoint(static_cast<int>(app->GetProfileInt(section, "XPos", 0)),
                                 static_cast<int>(app->GetProfileInt(section, "YPos", 0)));
        // The same rule as in the archive; bars already read are dropped too, so no partial layout
        // is returned.
        if (info.m_nRow < 0 || info.m_nColumn < 0)
        {
            Clear();
            return FALSE;
        }
        m_arrBarInfo.push_back(info);
    }
    return TRUE;
}
