// The station sheet's clipboard: stations, data blocks and variables travel between sheets and
// programs in three private formats. An item is a 32-bit little-endian version word and the
// object's stored form in that version's layout. Items may come from any process, so they are
// read like file data: a version newer than ours, a damaged stored form or an object of the
// wrong class pastes nothing, and the process-wide version is put back in every case.
#include "korvo/engineering/StationSheet.h"

#include "korvo/engineering/StationClipboardItem.h"

#include "korvo/model/Dbs.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"

#include "platform/base/GlobalMemory.h"
#include "platform/ui/Clipboard.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Keeps the clipboard open for the scope.
class OpenClipboardScope
{
public:
    // OpenClipboard fails while another window holds the clipboard open. The result is kept so
    // that the destructor closes only what this scope opened.
    explicit OpenClipboardScope(HWND owner) : m_open(::OpenClipboard(owner)) {}
    ~OpenClipboardScope()
    {
        if (m_open)
            ::CloseClipboard();
    }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
    bool IsOpen() const { return m_open; }

private:
    bool m_open;
};
} // namespace

// Windows returns the same id for the same name to every caller in the session, so the three
// getters may ask each time and need no stored id.
UINT CStationSheet::GetStationFormat()
{
    return ::RegisterClipboardFormat("KORVO - Station");
}

UINT CStationSheet::GetDbsFormat()
{
    return ::RegisterClipboardFormat("KORVO - Buffer");
}

UINT CStationSheet::GetPMakerFormat()
{
    return ::RegisterClipboardFormat("KORVO - PMaker");
}

// Emptying the clipboard makes this window its owner, which SetClipboardData needs. The earlier
// content survives only if opening fails; a later failure leaves the clipboard empty.
BOOL CStationSheet::CopyToClipboard(UINT format, CObject& object, int state)
{
    OpenClipboardScope clipboard(m_hWnd);
    if (!clipboard.IsOpen())
        return FALSE;
    ::EmptyClipboard();
    const std::vector<BYTE> item = WriteStationClipboardItem(object);
    // SetClipboardData requires a movable block.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, item.size());
    if (!block)
        return FALSE;
    std::memcpy(::GlobalLock(block), item.data(), item.size());
    ::GlobalUnlock(block);
    // On success the system owns the block and it must not be freed here. Only a refused block
    // still belongs to this method.
    if (!::SetClipboardData(format, block))
    {
        ::GlobalFree(block);
        return FALSE;
    }
    m_nClipboardState = state;
    return TRUE;
}

// The caller must hold the clipboard open. The handle stays the clipboard's property and is only
// locked, while the returned object belongs to the caller, who wraps it in a unique_ptr. Null
// means the format is absent or its item could not be read.
template <class T> T* CStationSheet::ReadClipboardObject(UINT format)
{
    HANDLE block = ::GetClipboardData(format);
    if (!block)
        return nullptr;
    const BYTE* data = static_cast<const BYTE*>(::GlobalLock(block));
    // GlobalSize may report more bytes than were asked for, so the reader can see spare bytes
    // after the item.
    std::unique_ptr<T> object = ReadStationClipboardItem<T>(data, ::GlobalSize(block));
    ::GlobalUnlock(block);
    return object.release();
}

BOOL CStationSheet::CopyStationToClipboard(CStation* station)
{
    return CopyToClipboard(GetStationFormat(), *station, kClipStation);
}

BOOL CStationSheet::CopyDbsToClipboard(CDbs* dbs)
{
    return CopyToClipboard(GetDbsFormat(), *dbs, kClipDbs);
}

BOOL CStationSheet::CopyPMakerToClipboard(CPMakerConf* variable)
{
    // The configuration's own stored form, whatever the variable's class.
    return CopyToClipboard(GetPMakerFormat(), static_cast<CObject&>(*variable), kClipVariable);
}

// The station goes only after its copy is on the clipboard, so a busy clipboard loses nothing.
// RemoveStation does not ask the question that DeleteStation puts first.
void CStationSheet::CutStation(CStation* station)
{
    if (CopyStationToClipboard(station))
        RemoveStation(station);
}

void CStationSheet::CutDbs(CDbs* dbs)
{
    if (CopyDbsToClipboard(dbs))
        RemoveDbs(dbs);
}

void CStationSheet::CutPMaker(CPMakerConf* variable)
{
    if (CopyPMakerToClipboard(variable))
        RemovePMaker(variable);
}

void CStationSheet::PasteStation()
{
    OpenClipboardScope clipboard(m_hWnd);
    if (!clipboard.IsOpen())
        return;
    std::unique_ptr<CStation> pasted(ReadClipboardObject<CStation>(GetStationFormat()));
    if (!pasted)
        return;
    CStation* station = InsertStation(pasted.get(), nullptr);
    // InsertStation hands its template back when the user cancels, so equal pointers mean that no
    // station was added.
    if (station == pasted.get())
        return;
    for (int b = 0; b < pasted->GetDbsCount(); ++b)
    {
        CDbs* block = pasted->GetDbs(b);
        // InsertDbs prefers the template's owner to its station argument, so the block must point
        // to the new station first.
        block->SetOwner(station);
        CDbs* inserted = InsertDbs(block, station, FALSE);
        // A cancelled block name or a stopped variable list ends the whole paste. What was
        // inserted before stays in the sheet.
        if (inserted == block || !InsertPMakerArray(inserted, block->GetVariableArray()))
            break;
    }
}

void CStationSheet::PasteDbs(CStation* station)
{
    if (!station)
        return;
    OpenClipboardScope clipboard(m_hWnd);
    if (!clipboard.IsOpen())
        return;
    std::unique_ptr<CDbs> pasted(ReadClipboardObject<CDbs>(GetDbsFormat()));
    if (!pasted)
        return;
    pasted->SetOwner(station);
    CDbs* inserted = InsertDbs(pasted.get(), station, FALSE);
    if (inserted != pasted.get())
        InsertPMakerArray(inserted, pasted->GetVariableArray());
}

void CStationSheet::PastePMaker(CDbs* dbs)
{
    if (!dbs)
        return;
    OpenClipboardScope clipboard(m_hWnd);
    if (!clipboard.IsOpen())
        return;
    if (std::unique_ptr<CPMakerConf> pasted{ReadClipboardObject<CPMakerConf>(GetPMakerFormat())})
    {
        pasted->SetOwner(dbs);
        // InsertPMaker sets the number to 0 or to one remembered from the removed list; the number
        // from the item then replaces it.
        if (CPMakerConf* inserted = InsertPMaker(pasted.get(), dbs, TRUE))
            inserted->PMakerID = pasted->PMakerID;
    }
    // A copied block pasted here gives only its variables to the open block; no new block is made.
    if (std::unique_ptr<CDbs> block{ReadClipboardObject<CDbs>(GetDbsFormat())})
        InsertPMakerArray(dbs, block->GetVariableArray());
}

void CStationSheet::PollClipboard()
{
    if (m_nClipboardState == kClipNothing)
        return;
    OpenClipboardScope clipboard(m_hWnd);
    if (!clipboard.IsOpen())
        return;
    int state = kClipNothing;
    // If several formats are present, the station wins over the block and the block over the
    // variable.
    if (::IsClipboardFormatAvailable(GetStationFormat()))
        state = kClipStation;
    else if (::IsClipboardFormatAvailable(GetDbsFormat()))
        state = kClipDbs;
    else if (::IsClipboardFormatAvailable(GetPMakerFormat()))
        state = kClipVariable;
    if (state == m_nClipboardState)
        return;
    m_nClipboardState = state;
    // Only the active page is updated at once, and only if the sheet has a window.
    CPropertyPage* active = GetSafeHwnd() ? GetActivePage() : nullptr;
    if (active == &m_stEditPage)
        m_stEditPage.Refresh();
    else if (active == &m_stationPage)
        m_stationPage.EnablePaste(state == kClipDbs);
    else if (active == &m_dbsPage)
        m_dbsPage.EnablePaste(state == kClipDbs || state == kClipVariable);
}
