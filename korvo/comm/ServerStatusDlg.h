// CServerStatusDlg: the run-mode dialog that shows, for every station that talks to a
// communication server, the server and connection variant it uses and whether the connection
// works. The list is a snapshot, taken when the dialog opens and again by its refresh button;
// nothing is changed.
#pragma once

#include "platform/ui/Dialog.h"

#include <array>

class CListCtrl;
class CObArray;
class SysDescription;

class CServerStatusDlg : public CDialog
{
public:
    static constexpr int kColumnCount = 6;

    // The stations (CStation) of the open project, in their order; read at every fill.
    CServerStatusDlg(CWnd* parent, const CObArray& stations);

    // The widths of the six columns over a list of the given client width: shares of 18, 18,
    // 18, 11, 15 and 20 percent, and what the shares leave of the width goes to the first.
    static std::array<int, kColumnCount> ColumnWidths(int clientWidth);
    // The status column's text of a description that has a client: "OK" or "!!!" for the
    // data-server and DDE kinds by whether data arrived, the OPC server's state while
    // connected, else "!!!" after a failed attempt and "???" before any.
    static CString StatusText(const SysDescription& description);

    // Empties the list and fills it from the stations again.
    void Refresh();

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CListCtrl* List() const;

    const CObArray& m_stations;
};
