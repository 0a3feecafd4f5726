// The report groups of a report document (.KRP): the report names and their kinds, as the
// report print sheet, the option sheet's automatic-printing box, the automatic printing and the
// report launcher read them.
#include "korvo/util/ReportGroups.h"

#include "platform/base/Archive.h"
#include "platform/base/Array.h"
#include "platform/base/Exception.h"
#include "platform/base/File.h"

#include <cstring>
#include <memory>

BOOL ReadReportGroups(const char* path, std::vector<CString>& groups, std::vector<WORD>& enabled,
                      int lowestVersion)
{
    groups.clear();
    enabled.clear();
    // A folder or a device is no document (reading one could block or fail half-way).
    CFileStatus status;
    if (!path || !*path || !CFile::GetStatus(path, status) || (status.m_attribute & CFile::directory))
        return FALSE;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return FALSE;
    try
    {
        CArchive ar(&file, CArchive::load);
        char header[7] = {};
        if (ar.Read(header, sizeof header) != sizeof header || std::memcmp(header, "KRP", 3) != 0)
            return FALSE;
        for (int i = 3; i < 6; ++i)
            if (header[i] < '0' || header[i] > '9')
                return FALSE;
        int version = (header[3] - '0') * 100 + (header[4] - '0') * 10 + (header[5] - '0');
        if (version < 100 || version < lowestVersion)
            return FALSE;
        if (version >= 200)
        {
            const UINT skip = version < 250 ? 274 : 548;
            std::vector<BYTE> skipped(skip);
            if (ar.Read(skipped.data(), skip) != skip)
                return FALSE;
        }
        if (version >= 232)
        {
            CString ignored;
            ar >> ignored;
        }
        std::unique_ptr<CObject> names(ar.ReadObject(RUNTIME_CLASS(CStringArray)));
        std::unique_ptr<CObject> flags(ar.ReadObject(RUNTIME_CLASS(CWordArray)));
        const auto* nameArray = dynamic_cast<const CStringArray*>(names.get());
        const auto* flagArray = dynamic_cast<const CWordArray*>(flags.get());
        if (!nameArray || !flagArray)
            return FALSE;
        for (INT_PTR i = 0; i < nameArray->GetSize(); ++i)
            groups.push_back(nameArray->GetAt(i));
        for (INT_PTR i = 0; i < flagArray->GetSize(); ++i)
            enabled.push_back(flagArray->GetAt(i));
        return TRUE;
    }
    catch (const CArchiveException&)
    {}
    catch (const CFileException&)
    {}
    catch (const CMemoryException&)
    {}
    groups.clear();
    enabled.clear();
    return FALSE;
}
