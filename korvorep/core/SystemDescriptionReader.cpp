// The system description file read into the configured variables.
#include "korvorep/core/SystemDescriptionReader.h"

#include "korvorep/core/MyDocException.h"
#include "korvorep/core/PMaker.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/core/SystemDescriptionRecords.h"

#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"
#include "platform/base/File.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// The array holds plain pointers, so the stations are deleted before it is emptied. Deleting a
// station deletes its blocks, and a block deletes the variables it still holds.
void DeleteStations(CObArray& stations)
{
    for (int i = 0; i < stations.GetSize(); ++i)
        delete stations.GetAt(i);
    stations.RemoveAll();
}

int ReadVersion(CArchive& ar, const CString& path)
{
    // Seven bytes are taken: three letters, three digits and a last byte that is read but not
    // examined.
    char header[7] = {};
    ar.ReadExact(header, sizeof header);
    if (std::memcmp(header, "KSF", 3) != 0 && std::memcmp(header, "KCF", 3) != 0)
        throw CArchiveException(CArchiveException::badIndex, path);
    int version = 0;
    for (int i = 3; i < 6; ++i)
    {
        if (header[i] < '0' || header[i] > '9')
            throw CArchiveException(CArchiveException::badIndex, path);
        version = version * 10 + (header[i] - '0');
    }
    // The digits build the number from the left, so "207" gives 2, 20 and then 207. A number below
    // 100, such as 050, is treated as version 100.
    if (version < 100)
        version = 100;
    if (version > kSystemDescriptionVersion)
        throw korvorep::CMyDocException(path);
    return version;
}
} // namespace

BOOL ReadSystemDescriptionFile(const CString& path, CReportVariables& variables)
{
    RegisterSystemDescriptionClasses();
    CFile file;
    CFileException openError;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone, &openError))
    {
        openError.ReportError();
        return FALSE;
    }
    CObArray stations;
    std::vector<std::unique_ptr<CPMakerConf>> configured;
    try
    {
        CArchive ar(&file, CArchive::load);
        ar.m_strFileName = path;
        const int version = ReadVersion(ar, path);
        // From version 207 on a word array and one word stand before the stations. Neither is
        // kept, but both must be read for the station array to begin at the right place.
        if (version >= 207)
        {
            delete ar.ReadObject(RUNTIME_CLASS(CWordArray));
            WORD unused = 0;
            ar >> unused;
        }
        // The records take the version from GetReportFileVersion while they load, so the scope
        // must be set up before the array is read.
        CReportFileVersionScope scope(version);
        LoadOwnedArray(ar, stations, RUNTIME_CLASS(CStation));
    }
    catch (const CException& error)
    {
        DeleteStations(stations);
        error.ReportError();
        return FALSE;
    }
    // The variables go to the list; the stations and blocks go.
    const std::vector<std::unique_ptr<CPMaker>>& stored = variables.GetStored();
    for (int s = 0; s < stations.GetSize(); ++s)
    {
        auto* station = static_cast<CStation*>(stations.GetAt(s));
        for (int b = 0; b < station->m_blocks.GetSize(); ++b)
        {
            auto* block = static_cast<CDbs*>(station->m_blocks.GetAt(b));
            for (int v = 0; v < block->m_variables.GetSize(); ++v)
            {
                std::unique_ptr<CPMakerConf> variable(static_cast<CPMakerConf*>(block->m_variables.GetAt(v)));
                for (const auto& record : stored)
                {
                    // The first stored record of the same name gives its period. Without a match
                    // the variable keeps the period it was loaded with.
                    if (record && record->m_strName == variable->m_strName)
                    {
                        variable->m_validityPeriod = record->m_validityPeriod;
                        break;
                    }
                }
                configured.push_back(std::move(variable));
            }
            // Empties the block without deleting anything: the variables now belong to the
            // configured list, and DeleteStations below would otherwise delete them a second time.
            block->m_variables.RemoveAll();
        }
    }
    DeleteStations(stations);
    variables.ReplaceConfigured(std::move(configured));
    return TRUE;
}
