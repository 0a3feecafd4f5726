// Writing and reading the workstation layout file, and the document's entry points with their
// rules on when the file is written and what a damaged file falls back to.
#include "korvo/project/WorkLayoutFile.h"

#include "korvo/util/FileVersions.h"
#include "korvo/util/MirrorFile.h"
#include "korvo/util/MyDocException.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/util/ProjectPath.h"
#include "korvo/util/StoredFileHeader.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"

#include <memory>
#include <utility>

namespace
{
// Moves the workstation layout between the project document and its file. Save decides whether a
// write is due and lets Write stream the layout into a CMyMirrorFile; Load lets Read fill a
// separate CWorkLayout, checks its counts, and then swaps it into the document and adopts the
// pending records. The archive stores no field names, so Write and Read have to handle the same
// fields in the same order. While Read runs, the process-wide layout version is that of the file.
void Log(const CException& error)
{
    // A CUserException stands for an operation ended on the user's side, so it does not go into
    // the log.
    if (dynamic_cast<const CUserException*>(&error))
        return;
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(error.GetErrorText());
}

// The layout file version is the process-wide one while a file is read.
class LayoutVersionScope
{
public:
    // The previous version is saved in the initializer, before the body overwrites it; the
    // destructor puts it back even when Read leaves by an exception.
    explicit LayoutVersionScope(int version) : m_previous(GetLayoutFileVersion())
    {
        SetLayoutFileVersion(version);
    }
    ~LayoutVersionScope() { SetLayoutFileVersion(m_previous); }
    LayoutVersionScope(const LayoutVersionScope&) = delete;
    LayoutVersionScope& operator=(const LayoutVersionScope&) = delete;

private:
    int m_previous;
};

// Field by field, for the main window placement that CWorkLayout holds by value. A field added to
// CComplexWindowPos has to be added here as well, or SetDefaults, Swap and Read would lose it for
// the main window.
void CopyPlacement(CComplexWindowPos& to, const CComplexWindowPos& from)
{
    to.m_rect = from.m_rect;
    to.m_scroll = from.m_scroll;
    to.m_zoom = from.m_zoom;
    to.m_showState = from.m_showState;
    to.m_flags = from.m_flags;
}

// The archive creates a new array object; the unique_ptr frees it after its values have been
// copied into the member.
void ReadDWordArray(CArchive& ar, CDWordArray& into)
{
    std::unique_ptr<CObject> read(ReadOwnedObject(ar, RUNTIME_CLASS(CDWordArray), FALSE));
    into.Copy(*static_cast<CDWordArray*>(read.get()));
}
} // namespace

CWorkLayout::~CWorkLayout()
{
    DeletePlacements();
}

void CWorkLayout::DeletePlacements()
{
    for (int i = 0; i < m_pagePlacements.GetSize(); ++i)
        delete m_pagePlacements.GetAt(i);
    // Emptying the array after the deletes lets SetDefaults and the destructor both call this
    // without deleting a placement twice.
    m_pagePlacements.RemoveAll();
}

void CWorkLayout::SetDefaults(int pageCount)
{
    DeletePlacements();
    CopyPlacement(m_mainWindow, CComplexWindowPos());
    for (int i = 0; i < pageCount; ++i)
        m_pagePlacements.Add(new CComplexWindowPos);
    // Matches the test in Load: with 5 pages there are 5 placements, the first list is empty, and
    // 5 - 0 equals the value 5.
    m_layoutValue = pageCount;
    m_layoutList1.RemoveAll();
    m_layoutList2.RemoveAll();
    m_dockState.Clear();
}

// Exchanges contents without copying a placement object: the pointers change arrays, and ownership
// goes with them. In Load the temporary thus ends up with the document's old placements and
// deletes them.
void CWorkLayout::Swap(CWorkLayout& other)
{
    CComplexWindowPos main;
    CopyPlacement(main, m_mainWindow);
    CopyPlacement(m_mainWindow, other.m_mainWindow);
    CopyPlacement(other.m_mainWindow, main);

    CTypedPtrArray<CObArray, CComplexWindowPos*> placements;
    placements.Append(m_pagePlacements);
    // Append adds to what is there, so each array is emptied before it takes over the other's
    // pointers. RemoveAll drops the pointers without deleting the objects.
    m_pagePlacements.RemoveAll();
    m_pagePlacements.Append(other.m_pagePlacements);
    other.m_pagePlacements.RemoveAll();
    other.m_pagePlacements.Append(placements);

    CDWordArray list;
    list.Copy(m_layoutList1);
    m_layoutList1.Copy(other.m_layoutList1);
    other.m_layoutList1.Copy(list);
    list.Copy(m_layoutList2);
    m_layoutList2.Copy(other.m_layoutList2);
    other.m_layoutList2.Copy(list);

    std::swap(m_layoutValue, other.m_layoutValue);
    std::swap(m_layoutSwitches, other.m_layoutSwitches);
    std::swap(m_openWindowCount, other.m_openWindowCount);
    std::swap(m_openWindowPages, other.m_openWindowPages);
    std::swap(m_dockState.m_arrBarInfo, other.m_dockState.m_arrBarInfo);
    std::swap(m_dockState.m_sizeScreen, other.m_dockState.m_sizeScreen);
    std::swap(m_dataFilePath, other.m_dataFilePath);
}

void CWorkLayoutFile::Write(CArchive& ar, const CWorkLayout& layout, WorkstationRecords& records,
                            const CString& dataFilePath)
{
    WriteFileHeader(ar, kMagic, kLayoutFileVersion);
    records.StoreToolSettings(ar);
    ar.WriteObject(&layout.m_mainWindow);
    ar.WriteObject(&layout.m_pagePlacements);
    ar.WriteObject(&layout.m_layoutList1);
    ar.WriteObject(&layout.m_layoutList2);
    // The value is what the reader checks the placements against: taken from the records
    // written rather than from the member, which the document leaves as read when it completes
    // the placements to its page count (a stale value would make the file unusable as a whole
    // at the next opening, data file and all).
    ar << static_cast<LONG>(layout.m_pagePlacements.GetSize() - layout.m_layoutList1.GetSize());
    for (LONG value : layout.m_layoutSwitches)
        ar << value;
    ar << layout.m_openWindowCount;
    for (LONG page : layout.m_openWindowPages)
        ar << page;
    // Serialize serves both directions and is therefore not const; with a storing archive the
    // docking state is the source.
    const_cast<CDockState&>(layout.m_dockState).Serialize(ar);
    // The path comes as a parameter because Save may have made it relative, while the layout's
    // member stays absolute.
    ar << dataFilePath;
    // The rectangle closes the file, so Read can leave it out for older versions without
    // disturbing the fields before it.
    const RECT rect = records.GetOpcItemDialogRect();
    ar << static_cast<LONG>(rect.left) << static_cast<LONG>(rect.top) << static_cast<LONG>(rect.right)
       << static_cast<LONG>(rect.bottom);
}

void CWorkLayoutFile::Read(CArchive& ar, const char* path, CWorkLayout& layout, WorkstationRecords& records,
                           RECT& opcItemDialogRect, bool& hasRect)
{
    const StoredFileHeader header = ReadFileHeader(ar);
    if (header.magic != kMagic)
        AfxThrowArchiveException(CArchiveException::badIndex, path);
    // Older versions are accepted; a newer one may have fields in an order unknown here.
    if (header.version > kLayoutFileVersion)
        throw CMyDocException(CMyDocException::newerVersion, path);
    // Set before the first record is read, because the Serialize functions called below look up
    // the process-wide version rather than getting it passed.
    LayoutVersionScope scope(header.version);

    records.LoadToolSettings(ar);
    {
        std::unique_ptr<CObject> main(ReadOwnedObject(ar, RUNTIME_CLASS(CComplexWindowPos), FALSE));
        CopyPlacement(layout.m_mainWindow, *static_cast<CComplexWindowPos*>(main.get()));
    }
    LoadOwnedArray(ar, layout.m_pagePlacements, RUNTIME_CLASS(CComplexWindowPos));
    ReadDWordArray(ar, layout.m_layoutList1);
    ReadDWordArray(ar, layout.m_layoutList2);
    ar >> layout.m_layoutValue;
    for (LONG& value : layout.m_layoutSwitches)
        ar >> value;
    ar >> layout.m_openWindowCount;
    for (LONG& page : layout.m_openWindowPages)
        ar >> page;
    layout.m_dockState.Serialize(ar);
    ar >> layout.m_dataFilePath;
    RequireStoredText(ar, layout.m_dataFilePath);
    // Older files end with the data file path, and reading on would run past their end. With
    // hasRect false, Load hands Adopt a null pointer and the remembered rectangle stays.
    hasRect = header.version == kLayoutFileVersion;
    if (hasRect)
    {
        LONG values[4] = {};
        for (LONG& value : values)
            ar >> value;
        opcItemDialogRect = RECT{values[0], values[1], values[2], values[3]};
    }
}

// TRUE also covers the cases with nothing to do: no path, the option switched off, or a layout
// saved already. Force lifts the block for later calls too, but it overrides neither the option
// nor the saved state.
BOOL CWorkLayoutFile::Save(WorkLayoutDocument& document, WorkstationRecords& records, BOOL force)
{
    const CString path = document.GetWorkLayoutPath();
    if (path.IsEmpty())
        return TRUE;
    if (force)
        document.SetLayoutFileBlocked(FALSE);
    // Tested before the option, so a blocked file gives FALSE even when the layout is not to be
    // kept.
    if (document.IsLayoutFileBlocked())
        return FALSE;
    if (!document.KeepsWorkLayout() || document.IsSavedState())
        return TRUE;

    CMyMirrorFile file;
    try
    {
        // Open reports a failure in openError instead of throwing; throwing it here sends it
        // through the same abort and log path as a write error.
        CFileException openError;
        if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite, &openError))
            throw openError;
        const CWorkLayout& layout = document.GetWorkLayout();
        // A copy, so that making the path relative leaves the document's own path absolute.
        CString dataFilePath = layout.m_dataFilePath;
        if (document.UsesRelativePaths())
            dataFilePath = MakeRelativePath(document.GetProjectFolder(), dataFilePath);
        CArchive ar(&file, CArchive::store);
        Write(ar, layout, records, dataFilePath);
        // The archive flushes its buffer into the file here, so it has to be closed before the
        // file.
        ar.Close();
        file.Close();
    }
    catch (const CException& error)
    {
        file.Abort();
        Log(error);
        return FALSE;
    }
    return TRUE;
}

void CWorkLayoutFile::Load(WorkLayoutDocument& document, WorkstationRecords& records,
                           BOOL projectFileOlderThan309)
{
    const CString path = document.GetWorkLayoutPath();
    CWorkLayout& layout = document.GetWorkLayout();
    CFile file;
    CFileException openError;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &openError))
    {
        Log(openError);
        if (!projectFileOlderThan309)
            layout.SetDefaults(document.GetPageCount());
        return;
    }

    // Everything is read into this temporary, so a failure halfway leaves the document's layout
    // untouched until SetDefaults. Its destructor frees the placements read so far.
    CWorkLayout read;
    // What the file does not hold stays as it was.
    read.m_dataFilePath = layout.m_dataFilePath;
    RECT rect{};
    bool hasRect = false;
    try
    {
        CArchive ar(&file, CArchive::load);
        Read(ar, path, read, records, rect, hasRect);
    }
    catch (const CException& error)
    {
        // Besides dropping the pending records, this puts back the current graph settings that
        // reading the trend graph record changed.
        records.Discard();
        Log(error);
        layout.SetDefaults(document.GetPageCount());
        return;
    }
    file.Close();

    // A count of open windows that the window slots cannot hold, or placements that do not
    // fit the first list and the layout value, make the layout unusable as a whole.
    const bool fits = read.m_pagePlacements.GetSize() - read.m_layoutList1.GetSize() == read.m_layoutValue &&
                      read.m_openWindowCount >= 0 && read.m_openWindowCount <= CWorkLayout::kWindowSlots;
    // For example, 6 placements and 2 entries in the first list need a layout value of 4; a stored
    // 5 gives the default layout.
    if (!fits)
    {
        records.Discard();
        layout.SetDefaults(document.GetPageCount());
        return;
    }
    // Undoes the conversion made in Save, before the swap, because the document keeps the path
    // absolute. An empty path stays empty instead of being joined to the folder.
    if (document.UsesRelativePaths() && !read.m_dataFilePath.IsEmpty())
        read.m_dataFilePath = MakeAbsolutePath(document.GetProjectFolder(), read.m_dataFilePath);
    layout.Swap(read);
    // Comes last, when nothing can reject the file any more.
    records.Adopt(hasRect ? &rect : nullptr);
}
