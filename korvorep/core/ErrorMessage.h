// CErrorMessage: a message definition of a day archive file's configuration block as the
// report generator keeps it: two numbers of the old form or the event-group mask, kind and
// class of the current one, and the index of its text in the evaluation's message list once
// it is known. Load-only: its archive form stores nothing.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

class CArchive;

class CErrorMessage : public CObject
{
    DECLARE_DYNAMIC(CErrorMessage)
public:
    CErrorMessage() = default;

    void Serialize(CArchive& ar) override;
    // The form of files before version 105: the message source and the variable it refers to.
    void ReadOldForm(CArchive& ar);
    // The current form: the event-group mask, the kind and (from version 107) the class.
    void ReadForm(CArchive& ar);

    // Old form: the message source index; current form: the event-group mask.
    LONG m_first = 0;
    // Old form: the variable index; current form: the kind.
    LONG m_second = 0;
    // Current form: the class (0 before version 107).
    LONG m_third = 0;
    LONG m_spare = -1;
    // The definition's text in the message list; -1 while not known.
    int m_textIndex = -1;
    // Old form: the name of the variable the definition refers to.
    CString m_strVariable;
};
