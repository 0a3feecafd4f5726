/*
 * Reads a report document strictly by position: seven header bytes, a fixed block that is skipped,
 * an optional text, then two archived arrays. The version parsed from the header decides both the
 * block's size and whether the text is present, so it must be known before anything later is read.
 * The caller's vectors are filled only once both arrays have been read.
 */
#include "krepRun/sheet/ReportDocumentList.h"

#include "platform/base/Archive.h"
#include "platform/base/Array.h"
#include "platform/base/Exception.h"
#include "platform/base/File.h"

#include <cstring>
#include <memory>

namespace
{
constexpr int kFirstListedVersion = 200;
constexpr int kWideHeaderVersion = 250;
constexpr int kTitleVersion = 232;
constexpr UINT kNarrowFixedBytes = 274;
constexpr UINT kWideFixedBytes = 548;
} // namespace

BOOL ReadLaunchReportList(const CString& path, std::vector<CString>& names, std::vector<WORD>& words)
{
    names.clear();
    words.clear();
    if (path.IsEmpty())
        return FALSE;
    CFileStatus status;
    if (!CFile::GetStatus(path, status) || (status.m_attribute & CFile::directory))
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
        int version = 0;
        int digits = 0;
        // At most four digits are taken, ending at the first other character: "KRP250" followed by
        // a space gives 250.
        for (int i = 3; i < 7 && header[i] >= '0' && header[i] <= '9'; ++i, ++digits)
            version = version * 10 + (header[i] - '0');
        if (digits == 0 || version < kFirstListedVersion)
            return FALSE;
        const UINT skip = version < kWideHeaderVersion ? kNarrowFixedBytes : kWideFixedBytes;
        std::vector<BYTE> skipped(skip);
        if (ar.Read(skipped.data(), skip) != skip)
            return FALSE;
        if (version >= kTitleVersion)
        {
            // The text is read only to move the archive on to the first array.
            CString ignored;
            ar >> ignored;
        }
        std::unique_ptr<CObject> nameObject(ar.ReadObject(RUNTIME_CLASS(CStringArray)));
        std::unique_ptr<CObject> wordObject(ar.ReadObject(RUNTIME_CLASS(CWordArray)));
        // A null object fails these casts too, so it is refused rather than dereferenced.
        const auto* nameArray = dynamic_cast<const CStringArray*>(nameObject.get());
        const auto* wordArray = dynamic_cast<const CWordArray*>(wordObject.get());
        if (!nameArray || !wordArray)
            return FALSE;
        for (INT_PTR i = 0; i < nameArray->GetSize(); ++i)
            names.push_back(nameArray->GetAt(i));
        for (INT_PTR i = 0; i < wordArray->GetSize(); ++i)
            words.push_back(wordArray->GetAt(i));
        return TRUE;
    }
    catch (const CArchiveException&)
    {}
    catch (const CFileException&)
    {}
    catch (const CMemoryException&)
    {}
    // Only a caught exception leads here; the returns above happen before anything is pushed.
    names.clear();
    words.clear();
    return FALSE;
}
