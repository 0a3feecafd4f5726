// CSecGrPro: the properties of a project entry (its name and project file) or of a recipe
// variant (its name and data file). A new variant under automatic names gets the data
// folder's first free "NNNNN.KDF", reserved at once by an empty file; the caller removes that
// file again when the variant is not added.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/Dialog.h"

class CSecGrPro : public CDialog
{
public:
    static constexpr int kVariant = 0;
    static constexpr int kProject = 2;
    // The automatic names run from 00000 to 99998.
    static constexpr int kLastAutomaticNumber = 99998;

    CSecGrPro(CWnd* parent, const char* name, const char* path, int kind, BOOL automaticNames, BOOL newEntry,
              const char* dataFolder);

    CString m_strName;
    CString m_strPath;
    // The empty file made to reserve an automatic name; empty when none was made.
    CString m_strReserved;

    int m_nKind = kVariant;
    BOOL m_bAutomaticNames = FALSE;
    BOOL m_bNewEntry = FALSE;
    CString m_strDataFolder;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ReserveAutomaticName();
    void Browse();
};

// The number of the first "NNNNN.KDF" (00000 to 99998) that no file of the folder (system
// form) has, from one listing of it; -1 when every one is taken.
int FindFreeDataFileNumber(const char* folder);
// Removes a reserved data file again, but only while it is still empty: a file that got
// values meanwhile is somebody's.
void RemoveReservedDataFile(const char* path);
