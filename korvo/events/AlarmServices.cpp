// The default services of the alarm window: a program without a project, and the seams of the
// parts still to come, which do nothing yet.
#include "korvo/events/AlarmServices.h"

#include "korvo/model/ProjectDocumentState.h"

namespace
{
AlarmServices g_defaults;
} // namespace

void AlarmServices::GetAlarmTexts(CStringArray& texts) const
{
    texts.RemoveAll();
}

void AlarmServices::GetEventGroupNames(CStringArray& names) const
{
    names.RemoveAll();
    for (int group = 1; group <= 16; ++group)
    {
        CString name;
        name.Format("%d", group);
        names.Add(name);
    }
}

void AlarmServices::SaveSettingsFile() {}

CPMaker* AlarmServices::FindVariable(const char* name) const
{
    CProjectDocumentState::VariableIndex* variables = GetProjectDocumentState().m_pVariables;
    return variables && name ? variables->FindPMakerByName(name) : nullptr;
}

BOOL AlarmServices::HasEventDefinitions() const
{
    return FALSE;
}

void AlarmServices::RecordEventComment(const CErrorMessage&, LONGLONG, WORD, const char*) {}

void AlarmServices::ShowVariableInfo(CWnd*, CPMaker*) {}

void AlarmServices::ShowFoundObject(int, int) {}

void AlarmServices::ShowScriptPlace(int) {}

template <> CSeam<AlarmServices>::Slot CSeam<AlarmServices>::s_slot{&g_defaults};
