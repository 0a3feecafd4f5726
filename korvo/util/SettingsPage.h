// CSettingsPage: a page of a settings sheet that applies its rules and shows its settings
// anew each time it becomes active, with the check box and item helpers such pages use; and
// the settings sheet's own buttons. The archive database settings sheets of the main program
// and the report generator build on them.
#pragma once

#include "platform/ui/PropertySheet.h"

class CSettingsPage : public CPropertyPage
{
public:
    explicit CSettingsPage(UINT templateId) : CPropertyPage(templateId) {}
    // Applies the page's rules and shows the settings.
    virtual void Refresh() = 0;
    BOOL OnSetActive() override;

protected:
    void Check(int id, BOOL on);
    BOOL IsChecked(int id) const;
    // An item that is missing is left alone.
    void Enable(int id, BOOL on);
    void Show(int id, BOOL on);
};

// A settings sheet as its dialog first shows: centred on its parent, without Apply and Help,
// OK at the tab control's left edge (two pixels further left) and Cancel, with its text,
// `cancelGap` pixels to OK's right, both on OK's row.
void ArrangeSettingsSheet(CPropertySheet& sheet, const CString& cancelText, int cancelGap);
