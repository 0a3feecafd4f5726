// What the program's conversations read of the application and the main window: the numbers of
// the registered formats (the application registers its two value record formats, the main
// window the two block formats), the application's list of formats for client items, the DDE
// trace switches of the registry settings, the warning page's beep on a failed data block, and
// the project's sorted index of variables. The application installs its own when it starts;
// until then this seam answers with the formats registered under their names, trace and beep
// as a fresh installation has them, and no project.
#pragma once

#include "platform/base/Seam.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <vector>

class CPMaker;

class DdeEnvironment
{
public:
    virtual ~DdeEnvironment() = default;

    // "KORVO - OpcParameter" and "KORVO - OpcParameterFull".
    virtual UINT GetParameterFormat();
    virtual UINT GetParameterFullFormat();
    // "NKorvo_DDE_init" and "NKorvo_DDE_wr".
    virtual UINT GetBlockInitFormat();
    virtual UINT GetBlockWriteFormat();
    // The formats a client item tries, from the last to the first: CF_TEXT, then
    // "KORVO - OpcParameterFull".
    virtual const std::vector<UINT>& GetClientFormats();

    // The object trace switch (TraceAtomManipul) and the error trace switch (AllErrTrace).
    virtual BOOL GetObjectTrace() { return FALSE; }
    virtual BOOL GetErrorTrace() { return FALSE; }
    // Whether a data server's report of a failed block sounds the error beep.
    virtual BOOL GetBlockFailureBeep() { return TRUE; }

    // The computer's name as a data server hears it (at most 29 characters), "NoName" when it
    // cannot be read.
    virtual CString GetComputerName();

    // The project's variable of that name, or none.
    virtual CPMaker* FindVariable(const char* name);

    // Forgets the numbers it looked up (a new installation may number the formats anew).
    void ForgetFormats();

private:
    UINT Format(int index);

    std::vector<UINT> m_clientFormats;
    UINT m_formats[4] = {};
};

// The installed environment, else the seam's own answers (never null).
template <> CSeam<DdeEnvironment>::Slot CSeam<DdeEnvironment>::s_slot;
// None installed, and the seam as a fresh start has it.
void ResetDdeEnvironment();
