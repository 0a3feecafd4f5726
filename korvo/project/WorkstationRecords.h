// CWorkstationRecords: the records of other parts of the program that the workstation layout
// file carries, as the program keeps them: the station sheet's, the report print sheet's and
// the trend graph window's settings (their process-wide instances) and the last rectangle of
// the OPC item browsing dialog (kept here until that dialog holds it).
#pragma once

#include "korvo/project/WorkLayoutFile.h"

#include "korvo/tools/ProtokolSheetSettings.h"
#include "korvo/tools/SetGraphWndSheetSettings.h"
#include "korvo/engineering/SystemSettingsSettings.h"

#include <memory>

class CWorkstationRecords : public WorkstationRecords
{
public:
    CWorkstationRecords();
    ~CWorkstationRecords() override;

    void StoreToolSettings(CArchive& ar) override;
    // Reads into fresh records; the process-wide ones change only on Adopt.
    void LoadToolSettings(CArchive& ar) override;
    RECT GetOpcItemDialogRect() const override;
    void Adopt(const RECT* opcItemDialogRect) override;
    void Discard() override;

private:
    struct Pending;
    std::unique_ptr<Pending> m_pending;
};

// The last rectangle of the OPC item browsing dialog (all zero until one is known).
RECT GetOpcItemDialogLastRect();
void SetOpcItemDialogLastRect(const RECT& rect);
