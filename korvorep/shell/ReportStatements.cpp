// Confirming a report document's own SQL statements: their digest, the question, the profile
// that remembers the answers and the command-line switch of the unattended printing.
#include "korvorep/shell/ReportStatements.h"

#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/SQLHeadFoot.h"

#include "korvo/util/ProgramLog.h"

#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"

#include <sodium.h>

#include <algorithm>
#include <cstdint>

namespace
{
void Log(const CString& line)
{
    // Without a program log the line is dropped.
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(line);
}

// An entry in neither list is not executed. Description and digest both skip it, so editing such
// an entry does not call for a new confirmation.
bool Runs(const CSQLHeadFoot& entry)
{
    return entry.m_nHeadOrder >= 0 || entry.m_nFootOrder >= 0;
}

CString Hex(const unsigned char* bytes, std::size_t size)
{
    // Two digits per byte, high half first: 167 becomes "a7". A digest of 16 bytes gives 32
    // characters.
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i)
    {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return CString(text);
}

void Feed(crypto_generichash_state& state, std::uint32_t value)
{
    // The byte order is fixed, lowest first, so the digest does not depend on the machine: 258 is
    // fed as 2, 1, 0, 0. A place of -1 arrives as 4294967295.
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16),
                                    static_cast<unsigned char>(value >> 24)};
    crypto_generichash_update(&state, bytes, sizeof bytes);
}

// A text with its length in front, so that no two lists of texts feed the same bytes.
void Feed(crypto_generichash_state& state, const CString& text)
{
    Feed(state, static_cast<std::uint32_t>(text.GetLength()));
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(text.GetString()),
                              static_cast<unsigned long long>(text.GetLength()));
}

// The profile's entry of a document: the digest of its path (a path may hold what an entry
// name may not).
CString PathEntry(const CString& path)
{
    unsigned char digest[16];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(path.GetString()),
                       static_cast<unsigned long long>(path.GetLength()), nullptr, 0);
    return Hex(digest, sizeof digest);
}

// Places count from 0 but are shown from 1. Expects an entry that Runs accepts, since the last
// branch takes the foot place for granted.
CString Place(const CSQLHeadFoot& entry)
{
    CString text;
    if (entry.m_nHeadOrder >= 0 && entry.m_nFootOrder >= 0)
        text.Format("before the reading (%d.) and after it (%d.)", static_cast<int>(entry.m_nHeadOrder) + 1,
                    static_cast<int>(entry.m_nFootOrder) + 1);
    else if (entry.m_nHeadOrder >= 0)
        text.Format("before the reading (%d.)", static_cast<int>(entry.m_nHeadOrder) + 1);
    else
        text.Format("after the reading (%d.)", static_cast<int>(entry.m_nFootOrder) + 1);
    return text;
}
} // namespace

BOOL TakeRunStatementsSwitch(std::vector<CString>& arguments)
{
    const auto before = arguments.size();
    // Only an argument equal to the whole switch matches, and repeated ones all go.
    std::erase_if(arguments, [](const CString& argument) { return argument == kRunStatementsSwitch; });
    return arguments.size() != before ? TRUE : FALSE;
}

CString DescribeReportStatements(const CKorvolibDoc& document)
{
    CString text;
    for (const COneReport* report : document.m_reports)
    {
        for (const CSQLHeadFoot* entry : report->m_sqlHeadFoot)
        {
            // Entries come in storage order, not in the order they run; the number in the place
            // text tells that. The result is empty when no entry is in a list.
            if (!Runs(*entry))
                continue;
            text += "Report \"" + report->m_strName + "\", " + Place(*entry) + ", \"" + entry->m_strName +
                    "\":\n" + entry->m_strStatement + "\n\n";
        }
    }
    return text;
}

CString DigestReportStatements(const CKorvolibDoc& document)
{
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
    std::uint32_t index = 0;
    for (const COneReport* report : document.m_reports)
    {
        for (const CSQLHeadFoot* entry : report->m_sqlHeadFoot)
        {
            if (!Runs(*entry))
                continue;
            // The report's index ties a statement to its report, so moving it to another one
            // changes the digest. Names are not fed, so a renaming alone leaves the digest as it
            // was.
            Feed(state, index);
            Feed(state, static_cast<std::uint32_t>(entry->m_nHeadOrder));
            Feed(state, static_cast<std::uint32_t>(entry->m_nFootOrder));
            Feed(state, entry->m_strStatement);
        }
        // Counts reports without running statements too: if only the second report has some, all
        // of them are fed with index 1. Inserting a report in front therefore asks again.
        ++index;
    }
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash_final(&state, digest, sizeof digest);
    return Hex(digest, sizeof digest);
}

// The first answer that applies wins: a remembered confirmation, the switch, the refusal of an
// unattended run, then the question. The digest is taken from the document as it stands, so the
// statements must not change between this call and their execution.
BOOL ConfirmReportStatements(CWinApp& app, const CKorvolibDoc& document, BOOL unattended, BOOL runSwitch)
{
    const CString& path = document.GetPathName();
    const CString shown = DisplayPath(path.View());
    const CString digest = DigestReportStatements(document);
    const CString entry = PathEntry(path);
    if (!path.IsEmpty() && app.GetProfileString(kConfirmedStatementsSection, entry) == digest)
        return TRUE;
    // A run by switch is logged but not written to the profile, so a later run without the switch
    // is not covered by it.
    if (runSwitch)
    {
        Log("The head and foot statements of the report document " + shown +
            " run unconfirmed, as the command line asks (" + kRunStatementsSwitch + ").");
        return TRUE;
    }
    if (unattended)
    {
        Log("The head and foot statements of the report document " + shown +
            " were never confirmed, so the report is printed without them. Run the report once with a user "
            "present to confirm them, or start the report generator with " +
            kRunStatementsSwitch + ".");
        return FALSE;
    }
    const CString question =
        "The report document " + shown + " runs its own SQL statements on the archive database:\n\n" +
        DescribeReportStatements(document) + "Run them? A yes is remembered until one of them changes.";
    // No is the default button, so pressing Enter by habit does not run the SQL.
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
    {
        Log("The head and foot statements of the report document " + shown +
            " were not confirmed, so the report is made without them.");
        return FALSE;
    }
    // A document without a path is not written, as all such documents would share one entry.
    // Failing to remember does not take back the yes: the statements still run this time.
    if (path.IsEmpty() || !app.WriteProfileString(kConfirmedStatementsSection, entry, digest))
        Log("The confirmation of the statements of the report document " + shown +
            " cannot be remembered; it is asked for again at the next run.");
    return TRUE;
}
