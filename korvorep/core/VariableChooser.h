// The variable selection that the items' property dialogs run (their variable button): the
// dialog of the report variables is installed (CSeam<ReportVariableChooser>) by the part that
// provides it; while none is, the property dialogs keep that button disabled.
#pragma once

#include "platform/base/Seam.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <vector>

class CKisRect;
class CWnd;

class ReportVariableChooser
{
public:
    virtual ~ReportVariableChooser() = default;
    // Runs the selection for the item (its first variable, or the second when the item's
    // selector says so) on a copy of its own; TRUE on OK with the chosen name and archive id.
    virtual BOOL Choose(const CKisRect& item, CWnd* parent, CString& name, LONG& archiveId) = 0;
    // The names of every configured variable, in the order the selection lists them.
    virtual std::vector<CString> GetConfiguredNames() const { return {}; }
};

template <> CSeam<ReportVariableChooser>::Slot CSeam<ReportVariableChooser>::s_slot;
