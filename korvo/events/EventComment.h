// CEventComment: the modal dialog in which the operator acknowledges events with a comment: the
// event's line above the comment when one event is acknowledged, none when all are.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/Dialog.h"

class CEventComment : public CDialog
{
public:
    static constexpr UINT kTemplateId = 644;
    static constexpr int kEventId = 378;
    static constexpr int kCommentId = 2389;
    // Characters of a comment.
    static constexpr int kMaxLength = 255;

    CEventComment(CWnd* parent, const char* eventText, BOOL showEvent);

    CString m_comment; // after OK
    CString m_eventText;
    BOOL m_showEvent;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
};
