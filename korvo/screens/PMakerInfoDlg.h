// CPMakerInfoDlg: where one process variable lives: its name, type, offset and bit, and when
// it has a data block, the block, its station and the station's communication system.
#pragma once

#include "platform/ui/Dialog.h"

class CPMaker;

class CPMakerInfoDlg : public CDialog
{
public:
    CPMakerInfoDlg(CWnd* parent, CPMaker* variable);

    CPMaker* m_pVar = nullptr;

protected:
    BOOL OnInitDialog() override;
};
