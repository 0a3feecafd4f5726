// What the alarm window and the joined errors window need of the main window and the project,
// which live in higher layers: the project's sound texts of the alarm window and its event
// group names, the settings file and whether the project has event definitions; and the
// project's variables by name. The main window installs its own services while it lives; the defaults answer
// as a program without a project would.
//
// The day archive file's record of an acknowledgement (RecordEventComment) is written by the
// main window's services; its default, for a program without a main window, writes nothing.
// Two services belong to the main window's windows and do nothing without it: the information
// dialog of a variable (CPMakerInfoDlg) and the page view's going to an object that a
// configuration error names (ShowFoundObject).
#pragma once

#include "platform/base/Seam.h"

#include "platform/base/Array.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

class CErrorMessage;
class CPMaker;
class CWnd;

class AlarmServices
{
public:
    virtual ~AlarmServices() = default;

    // The project's texts of the alarm window's sound table (37; fewer leave the rest empty).
    // None by default.
    virtual void GetAlarmTexts(CStringArray& texts) const;
    // The names of the sixteen event groups; "1" to "16" by default.
    virtual void GetEventGroupNames(CStringArray& names) const;
    // Writes the settings file (korvo.cof) after an option of the alarm window changed.
    virtual void SaveSettingsFile();
    // The project's process variable of that name (by the project document's index); null when
    // there is none.
    virtual CPMaker* FindVariable(const char* name) const;
    // Whether the project has event definitions.
    virtual BOOL HasEventDefinitions() const;

    // Seam of the day archive file: records an acknowledgement of the event raised at that
    // time in that cycle, with the operator's comment (possibly empty).
    virtual void RecordEventComment(const CErrorMessage& definition, LONGLONG raiseTime, WORD cycleSequence,
                                    const char* comment);
    // Seam of the run-time dialogs: the modal information dialog of a variable over parent.
    virtual void ShowVariableInfo(CWnd* parent, CPMaker* variable);
    // Seam of the main frame's commands: opens the page and selects the object.
    virtual void ShowFoundObject(int pageIndex, int objectIndex);
    // Seam of the main frame's script editor: opens it with the name at that byte of the
    // script text selected.
    virtual void ShowScriptPlace(int position);
};

// The installed services, else the defaults (never null).
template <> CSeam<AlarmServices>::Slot CSeam<AlarmServices>::s_slot;
