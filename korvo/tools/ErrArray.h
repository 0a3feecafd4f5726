// CErrArray: the list into which the configuration checks before a run start write the problems
// they find, each a message text with two 32-bit values that locate it (-1 for none). The main
// window owns one and publishes it while it lives; its errors window shows it.
#pragma once

#include "korvo/model/ConfigurationErrorList.h"

#include "platform/base/Array.h"
#include "platform/base/Object.h"

class CErrArray : public CObject, public ConfigurationErrorList
{
public:
    // The first value of an entry that lies in the script text; the second is its byte.
    static constexpr DWORD kScriptText = 0xFFFFFFFEu;

    // Appends an entry; the index of the new entry.
    int AddErrorAt(const CString& text, DWORD value1, DWORD value2);
    // An entry without a position (both values -1).
    int AddError(const CString& text) override;
    int GetSize() const { return static_cast<int>(m_texts.GetSize()); }
    void RemoveAll();

    // Entry i is element i of each; the three always have the same length.
    CStringArray m_texts;
    CDWordArray m_values1;
    CDWordArray m_values2;
};

// The main window's list of check errors: the one it published, else a standby list of the
// process (tests read it).
CErrArray& GetCheckErrors();
// The main window publishes its list (null when it goes).
void PublishCheckErrors(CErrArray* errors);
// An empty standby list and nothing published.
void ResetCheckErrors();
