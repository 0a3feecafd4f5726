// The message definitions of a day archive file.
#include "korvorep/core/ErrorMessage.h"

#include "korvorep/core/ReportState.h"

#include "platform/base/Archive.h"

// Loads a definition from one of two archive layouts; the caller picks the reading method, and the
// same number fields take their meaning from that choice.
IMPLEMENT_DYNAMIC(CErrorMessage, CObject)

void CErrorMessage::Serialize(CArchive&) {}

void CErrorMessage::ReadOldForm(CArchive& ar)
{
    m_first = 0;
    m_second = 0;
    WORD source = 0;
    WORD variable = 0;
    ar >> source >> variable;
    m_first = source;
    m_second = variable;
}

void CErrorMessage::ReadForm(CArchive& ar)
{
    WORD mask = 0;
    BYTE kind = 0;
    BYTE messageClass = 0;
    ar >> mask >> kind;
    // Earlier files have no class byte; reading one would shift everything after it.
    if (GetReportFileVersion() >= 107)
        ar >> messageClass;
    m_first = mask;
    m_second = kind;
    m_third = messageClass;
}
