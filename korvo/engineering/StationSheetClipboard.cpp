// The station sheet's clipboard: stations, data blocks and variables travel between sheets and
// programs in three private formats. An item is a 32-bit little-endian version word and the
// object's stored form in that version's layout. Items may come from any process, so they are
// read like file data: a version newer than ours, a damaged stored form or an object of the
// wrong class pastes nothing, and the process-wide version is put back in every case.
#include "korvo/engineering/StationSheet.h"

#include "korvo/model/Dbs.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/util/FileVersions.h"

#include "platform/base/Archive.h"
#include "platform/base/Exception.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/MemFile.h"
#include "platform/ui/Clipboard.h"

#include <memory>

static_assert(CStationSheet::kClipboardVersion == kSystemFileVersion,
              "clipboard items carry the stored form of the system description's version");

namespace
{
// Restores the process-wide version of the system description when the paste ends.
class SystemVersionScope
{
public:
    SystemVersionScope() : m_saved(GetSystemFileVersion()) {}
    ~SystemVersionScope() { SetSystemFileVersion(m_saved); }
    SystemVersionScope(const SystemVersionScope&) = delete;
    SystemVersionScope& operator=(const SystemVersionScope&) = delete;

private:
    int m_saved;
};

// Keeps the clipboard open for the scope.
class OpenClipboardScope
{
public:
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

BOOL CStationSheet::CopyToClipboard(UINT format, CObject& object, int state)
{
    OpenClipboardScope clipboard(m_hWnd);
    if (!clipboard.IsOpen())
        return FALSE;
    ::EmptyClipboard();
    HGLOBAL block = nullptr;
    {
        CSharedFile file(GMEM_MOVEABLE | GMEM_SHARE, 4096);
        {
            CArchive ar(&file, CArchive::store);
            ar << static_cast<DWORD>(kClipboardVersion);
            object.Serialize(ar);
            ar.Close();
        }
        block = file.Detach();
    }
    if (!block || !::SetClipboardData(format, block))
        return FALSE;
    m_nClipboardState = state;
    return TRUE;
}

template <class T> T* CStationSheet::ReadClipboardObject(UINT format)
{
    HANDLE block = ::GetClipboardData(format);
    if (!block || ::GlobalSize(block) < sizeof(DWORD))
        return nullptr;
    SystemVersionScope version;
    std::unique_ptr<T> object;
    try
    {
        CSharedFile file;
        file.SetHandle(block, FALSE);
        CArchive ar(&file, CArchive::load);
        DWORD word = 0;
        ar >> word;
        if (word > kClipboardVersion)
            return nullptr;
        SetSystemFileVersion(static_cast<int>(word));
        object = std::make_unique<T>();
        object->Serialize(ar);
    }
    catch (const CException&)
    {
        return nullptr;
    }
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
    if (station == pasted.get())
        return;
    for (int b = 0; b < pasted->GetDbsCount(); ++b)
    {
        CDbs* block = pasted->GetDbs(b);
        block->SetOwner(station);
        CDbs* inserted = InsertDbs(block, station, FALSE);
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
        if (CPMakerConf* inserted = InsertPMaker(pasted.get(), dbs, TRUE))
            inserted->PMakerID = pasted->PMakerID;
    }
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
    if (::IsClipboardFormatAvailable(GetStationFormat()))
        state = kClipStation;
    else if (::IsClipboardFormatAvailable(GetDbsFormat()))
        state = kClipDbs;
    else if (::IsClipboardFormatAvailable(GetPMakerFormat()))
        state = kClipVariable;
    if (state == m_nClipboardState)
        return;
    m_nClipboardState = state;
    CPropertyPage* active = GetSafeHwnd() ? GetActivePage() : nullptr;
    if (active == &m_stEditPage)
        m_stEditPage.Refresh();
    else if (active == &m_stationPage)
        m_stationPage.EnablePaste(state == kClipDbs);
    else if (active == &m_dbsPage)
        m_dbsPage.EnablePaste(state == kClipDbs || state == kClipVariable);
}
