// The layout file's records of other parts, read into fresh objects and handed over whole.
// A record is handed over by storing the fresh one and reading the stored bytes into the
// process-wide one, so that every field, also one added later, goes across.
#include "korvo/project/WorkstationRecords.h"

#include "korvo/comm/opc/OPCItemBrowseDlg.h"
#include "korvo/util/FileVersions.h"

#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"

namespace
{

// Copies one record through its stored form in the newest layout.
template <class Record> void CopyRecord(Record& from, Record& to)
{
    const int previous = GetLayoutFileVersion();
    SetLayoutFileVersion(kLayoutFileVersion);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        from.Serialize(ar);
        ar.Close();
    }
    file.SeekToBegin();
    {
        CArchive ar(&file, CArchive::load);
        to.Serialize(ar);
    }
    SetLayoutFileVersion(previous);
}
} // namespace

struct CWorkstationRecords::Pending
{
    CSystemSettingsSettings system;
    CProtokolSheetSettings protokol;
    CSetGraphWndSheetSettings graph;
    // Reading the trend graph record also changes the main window's current graph settings;
    // what they were is put back when the read is not adopted.
    TrendGraphSettings currentGraph;
    TrendLimitSettings currentLimits;
};

CWorkstationRecords::CWorkstationRecords() = default;
CWorkstationRecords::~CWorkstationRecords() = default;

void CWorkstationRecords::StoreToolSettings(CArchive& ar)
{
    GetSystemSettingsSettings().Serialize(ar);
    g_protokolSettings.Serialize(ar);
    GetSetGraphWndSheetSettings().Serialize(ar);
}

void CWorkstationRecords::LoadToolSettings(CArchive& ar)
{
    m_pending = std::make_unique<Pending>();
    m_pending->currentGraph = GetCurrentTrendGraphSettings();
    m_pending->currentLimits = GetCurrentTrendLimitSettings();
    m_pending->system.Serialize(ar);
    m_pending->protokol.Serialize(ar);
    m_pending->graph.Serialize(ar);
}

RECT CWorkstationRecords::GetOpcItemDialogRect() const
{
    return COPCItemBrowseDlg::RememberedRect();
}

void CWorkstationRecords::Adopt(const RECT* opcItemDialogRect)
{
    if (m_pending)
    {
        CopyRecord(m_pending->system, GetSystemSettingsSettings());
        CopyRecord(m_pending->protokol, g_protokolSettings);
        CopyRecord(m_pending->graph, GetSetGraphWndSheetSettings());
        m_pending.reset();
    }
    if (opcItemDialogRect)
        COPCItemBrowseDlg::RememberedRect() = *opcItemDialogRect;
}

void CWorkstationRecords::Discard()
{
    if (!m_pending)
        return;
    GetCurrentTrendGraphSettings() = m_pending->currentGraph;
    GetCurrentTrendLimitSettings() = m_pending->currentLimits;
    m_pending.reset();
}

RECT GetOpcItemDialogLastRect()
{
    return COPCItemBrowseDlg::RememberedRect();
}

void SetOpcItemDialogLastRect(const RECT& rect)
{
    COPCItemBrowseDlg::RememberedRect() = rect;
}
