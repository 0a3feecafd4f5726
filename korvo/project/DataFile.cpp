// Reading and writing data files. The records are a variable's own current-value record;
// records are read into scratch variables first, so that a damaged file changes no value.
#include "korvo/project/DataFile.h"

#include "korvo/model/Dbs.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/MirrorFile.h"
#include "korvo/util/MyDocException.h"
#include "korvo/model/PMaker.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/model/Station.h"
#include "korvo/util/StoredFileHeader.h"
#include "korvo/project/SystemDescriptionFile.h"

#include "platform/base/Archive.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The smallest record: an empty name, a 16-bit value and the type byte.
constexpr ULONGLONG kMinRecordBytes = 4;

// The catch blocks of Load and Save hand their exception here, so a failure leaves a line in the
// program log without a message box. Without a program log the text is dropped.
void Log(const CException& error)
{
    // In the MFC convention a CUserException is raised after the user has already been told, so it
    // isn't logged a second time.
    if (dynamic_cast<const CUserException*>(&error))
        return;
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(error.GetErrorText());
}

// The records of a file by name, in the order of the file; a name that comes again replaces
// the record in its first place.
class ScratchRecords
{
public:
    void Add(std::unique_ptr<CPMakerConf> record)
    {
        const std::string name = record->GetNameText();
        auto found = m_byName.find(name);
        if (found != m_byName.end())
        {
            m_records[found->second] = std::move(record);
            return;
        }
        // The index is the size before the push, so this line must come before push_back: the
        // first record gets 0, the second 1. For names A, B, A the vector ends with two slots, and
        // slot 0 holds the later A.
        m_byName.emplace(name, m_records.size());
        m_records.push_back(std::move(record));
    }
    // The record of that name, which leaves the set; null when there is none.
    std::unique_ptr<CPMakerConf> Take(const char* name)
    {
        auto found = m_byName.find(name);
        if (found == m_byName.end())
            return nullptr;
        // Only the pointer is moved out. The empty slot stays in the vector, because erasing it
        // would shift the indexes kept in m_byName for the records behind it.
        std::unique_ptr<CPMakerConf> record = std::move(m_records[found->second]);
        m_byName.erase(found);
        return record;
    }
    // The records not taken, in file order.
    std::vector<CPMakerConf*> Remaining() const
    {
        // The pointers are borrowed: they are valid only while this set lives and no record is
        // taken or replaced.
        std::vector<CPMakerConf*> left;
        for (const auto& record : m_records)
            if (record)
                left.push_back(record.get());
        return left;
    }

private:
    std::vector<std::unique_ptr<CPMakerConf>> m_records;
    std::map<std::string, size_t> m_byName;
};

// Header and records of an open file. Throws what the archive or the checks throw.
void ReadRecords(CFile& file, const char* path, ScratchRecords& records)
{
    CArchive ar(&file, CArchive::load);
    const StoredFileHeader header = ReadFileHeader(ar);
    // The magic is checked before the version, so that a file of another kind is refused as such
    // and not reported as a data file of a newer version.
    if (header.magic != CDataFile::kMagic)
        AfxThrowArchiveException(CArchiveException::badIndex, path);
    if (header.version > kDataFileVersion)
        throw CMyDocException(CMyDocException::newerVersion, path);
    // The scope lasts to the end of the function, so all records are read under the version of the
    // file they come from.
    CSystemFileVersionScope scope(header.version);
    DWORD count = 0;
    if (header.version < 250)
    {
        // Files before version 250 hold the count in 16 bits, later ones in 32. Reading the wrong
        // width would shift every record behind it.
        WORD shortCount = 0;
        ar >> shortCount;
        count = shortCount;
    }
    else
    {
        ar >> count;
    }
    // A damaged count is checked against the file's size before the loop starts: 1000 records need
    // at least 4000 bytes. The multiplication is done in 64 bits, since in 32 bits a count of
    // 0x40000000 times 4 would wrap to 0 and pass.
    ar.RequireAvailable(static_cast<ULONGLONG>(count) * kMinRecordBytes);
    for (DWORD i = 0; i < count; ++i)
    {
        auto record = std::make_unique<CPMakerConf>();
        record->SerializeCurrentValue(ar, FALSE);
        records.Add(std::move(record));
    }
}

// Every variable of the project that is sent to the control system, in station, data block
// and variable order; after each block `afterBlock` runs.
template <class Visit, class AfterBlock>
void ForEachSentVariable(const CObArray& stations, Visit visit, AfterBlock afterBlock)
{
    // Load and Save both walk through here, so they agree on which variables belong in a data
    // file.
    for (int s = 0; s < stations.GetSize(); ++s)
    {
        auto* station = static_cast<CStation*>(stations.GetAt(s));
        for (int b = 0; b < station->GetDbsCount(); ++b)
        {
            CDbs* block = station->GetDbs(b);
            for (int v = 0; v < block->GetVariableCount(); ++v)
            {
                CPMakerConf* variable = block->GetVariable(v);
                // The kind is tested first because the cast to CPMaker is valid only for that
                // kind. Variables of other kinds or without the flag are passed over in silence.
                if (variable->GetObjectKind() == kKindPMaker && variable->Flags.SendToSys)
                    visit(static_cast<CPMaker&>(*variable));
            }
            // Runs once for each block, even one without a sent variable, and only after the
            // block's last variable was visited.
            afterBlock(*block);
        }
    }
}

// The type stored in the record decides which setter is used, not the variable's own type. Every
// type other than float and text goes through the long value.
void GiveValue(CPMaker& variable, const CPMakerConf& record)
{
    switch (record.GetValueType())
    {
    case kValueFloat:
        variable.SetFloat(record.Lconst.Float());
        break;
    case kValueText:
        variable.SetValueText(record.Sconst);
        break;
    default:
        variable.SetLong(record.Lconst.Long());
        break;
    }
}
} // namespace

BOOL CDataFile::Load(DataFileDocument& document, const char* path, BOOL applyToBlocks, BOOL* incomplete,
                     CString* failure)
{
    // Set before anything can fail, so the caller finds a defined value on a FALSE return too.
    if (incomplete)
        *incomplete = FALSE;
    ScratchRecords records;
    try
    {
        CFile file;
        CFileException openError;
        // Thrown so that a failed open takes the same way out as a damaged file: logged, reported
        // through `failure`, and FALSE.
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone, &openError))
            throw openError;
        ReadRecords(file, path, records);
    }
    catch (const CException& error)
    {
        Log(error);
        if (failure)
            *failure = error.GetErrorText();
        return FALSE;
    }

    // From here on nothing reads the file any more. The path is set only now, so a failed read
    // leaves the previous data file in use.
    document.SetDataFilePath(path);
    ForEachSentVariable(
        document.GetStationArray(),
        [&records, incomplete](CPMaker& variable) {
            if (std::unique_ptr<CPMakerConf> record = records.Take(variable.GetNameText()))
            {
                GiveValue(variable, *record);
                return;
            }
            // Without this the variable would keep the value of the data file used before, and the
            // project would hold a mixture of two sets.
            variable.ClearValue("");
            if (incomplete)
                *incomplete = TRUE;
        },
        [applyToBlocks](CDbs& block) {
            // Runs after the block's variables have their new values; applied earlier, the
            // constants would meet the old ones.
            if (applyToBlocks)
                block.ApplyConstants(TRUE);
        });
    document.OnDataFileLoaded();
    return TRUE;
}

BOOL CDataFile::Save(DataFileDocument& document, const char* path, BOOL keepUnknown)
{
    // Checked before any file is opened, so the kept file is neither read nor created anew.
    if (document.IsKeptFile(path))
    {
        document.NoteKeptFile(path);
        return FALSE;
    }
    // The old records must be in memory before the same path is opened with modeCreate below.
    ScratchRecords kept;
    if (keepUnknown)
    {
        // A missing or unreadable old file keeps nothing; the new file is written all the same.
        try
        {
            CFile old;
            if (old.Open(path, CFile::modeRead | CFile::shareDenyNone))
                ReadRecords(old, path, kept);
        }
        catch (const CException& error)
        {
            Log(error);
            // A read that broke off halfway may have left some records; they are dropped, so that
            // the old file is carried over whole or not at all.
            kept = ScratchRecords();
        }
    }

    // Declared outside the try so that the handler can still abort it.
    CMyMirrorFile file;
    try
    {
        CFileException openError;
        if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite, &openError))
            throw openError;
        CArchive ar(&file, CArchive::store);
        WriteFileHeader(ar, kMagic, kDataFileVersion);
        // The archive buffers its output. Only after a flush does the file position tell where the
        // count will stand.
        ar.Flush();
        const ULONGLONG countAt = file.GetPosition();
        // A placeholder: the number of records is known only after both loops, and is then written
        // over these four bytes.
        ar << static_cast<DWORD>(0);
        DWORD count = 0;
        ForEachSentVariable(
            document.GetStationArray(),
            [&](CPMaker& variable) {
                variable.SerializeCurrentValue(ar, FALSE);
                // Takes the old record of this name out of the set and discards it, so that what
                // remains belongs to names the project no longer has.
                kept.Take(variable.GetNameText());
                ++count;
            },
            [](CDbs&) {});
        for (CPMakerConf* record : kept.Remaining())
        {
            record->SerializeCurrentValue(ar, TRUE);
            ++count;
        }
        // The buffered records must reach the file before the seek, or they would land at the
        // place of the count.
        ar.Flush();
        file.Seek(static_cast<LONGLONG>(countAt), CFile::begin);
        // Lowest byte first, written straight to the file past the archive: a count of 300 (0x12C)
        // gives 2C 01 00 00.
        const BYTE countBytes[4] = {static_cast<BYTE>(count), static_cast<BYTE>(count >> 8),
                                    static_cast<BYTE>(count >> 16), static_cast<BYTE>(count >> 24)};
        file.Write(countBytes, 4);
        file.SeekToEnd();
        ar.Close();
        file.Close();
    }
    catch (const CException& error)
    {
        file.Abort();
        Log(error);
        return FALSE;
    }
    document.SetDataFilePath(path);
    document.OnDataFileSaved();
    return TRUE;
}

BOOL CDataFile::LoadWithDialog(DataFileDocument& document, BOOL applyToBlocks)
{
    CString title;
    CString filter;
    title.LoadString(kOpenTitleId);
    filter.LoadString(kFilterId);
    CFileDialog dialog(TRUE, kExtension, document.GetDataFilePath(),
                       OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, filter);
    // The dialog holds a pointer to the text, so `title` must live until DoModal returns. With no
    // text in the language library the dialog keeps its own title.
    if (!title.IsEmpty())
        dialog.m_ofn.lpstrTitle = title;
    // Cancel also gives FALSE, but without the message that follows a failed read.
    if (dialog.DoModal() != IDOK)
        return FALSE;
    if (Load(document, dialog.GetPathName(), applyToBlocks))
        return TRUE;
    AfxMessageBox(kLoadFailedId, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

BOOL CDataFile::SaveWithDialog(DataFileDocument& document, const char* projectSavePath, BOOL keepUnknown)
{
    const CString inUse = document.GetDataFilePath();
    // With a project saved to D:\Jobs\Line and no data file in use, the dialog proposes
    // D:\Jobs\Line.KDF; with C:\Old\Summer.KDF in use it proposes D:\Jobs\Summer.KDF.
    const CString path = inUse.IsEmpty()
                             ? CSystemDescriptionFile::ReplaceExtension(projectSavePath, kExtension)
                             : CSystemDescriptionFile::BesideProject(projectSavePath, inUse);
    CString title;
    CString filter;
    title.LoadString(kSaveTitleId);
    filter.LoadString(kFilterId);
    CFileDialog dialog(FALSE, kExtension, path, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
                       filter);
    if (!title.IsEmpty())
        dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    // Unlike the load command, a failure shows no message here; the caller learns of it from the
    // result.
    return Save(document, dialog.GetPathName(), keepUnknown);
}
