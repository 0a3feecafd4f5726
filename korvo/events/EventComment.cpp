// The comment of an acknowledgement.
#include "korvo/events/EventComment.h"

#include "lang/ids/Events.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/DataExchange.h"

// Asks for the acknowledgement comment and returns it in m_comment, which callers use only after
// IDOK. The data exchange copies the text both ways, and the flag decides whether the event's line
// is filled or hidden.
static_assert(CEventComment::kTemplateId == IDD_EVENT_COMMENT);
static_assert(CEventComment::kEventId == IDC_EVENT_COMMENT_EVENT);
static_assert(CEventComment::kCommentId == IDC_EVENT_COMMENT_TEXT);

CEventComment::CEventComment(CWnd* parent, const char* eventText, BOOL showEvent)
    : CDialog(kTemplateId, parent), m_eventText(eventText ? eventText : ""), m_showEvent(showEvent)
{}

void CEventComment::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, kCommentId, m_comment);
    DDV_MaxChars(dx, m_comment, kMaxLength);
}

BOOL CEventComment::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Stops typing at 255 characters; the check in DoDataExchange applies the same limit when the
    // text is read.
    SendDlgItemMessage(kCommentId, EM_LIMITTEXT, kMaxLength);
    if (m_showEvent)
        SetDlgItemText(kEventId, m_eventText);
    else if (CWnd* line = GetDlgItem(kEventId))
        line->ShowWindow(SW_HIDE);
    return TRUE;
}
