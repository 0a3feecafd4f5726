// CDuplicitIDDlg: the objects the identifier manager's check found with a duplicate identifier
// (or, in the extended scope, without one), whose identifiers the engineer types anew. It edits
// copies; only OK gives the new numbers to the manager's tags.
#pragma once

#include "korvo/engineering/IDTag.h"
#include "korvo/util/ResizingDialog.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/ListCtrl.h"

#include <map>
#include <memory>
#include <vector>

class CDuplicitIDDlg;

// The owner-drawn list of the listed objects: window colours, or the highlight colours across
// the whole row when the row is selected and shown so.
class CDuplListCtrl : public CListCtrl
{
public:
    explicit CDuplListCtrl(CDuplicitIDDlg* dialog) : m_pDialog(dialog) {}
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;

private:
    CDuplicitIDDlg* m_pDialog;
};

class CDuplicitIDDlg : public CResizingDialog
{
    DECLARE_DYNAMIC(CDuplicitIDDlg)
public:
    static constexpr UINT kTemplateId = 4043;

    CDuplicitIDDlg(std::vector<CIDTag*>& listed, const std::map<int, CIDTag*>& inUse, CWnd* parent = nullptr);
    ~CDuplicitIDDlg() override;

    CDuplListCtrl& List() { return m_list; }
    // The end of an in-place edit of a row's identifier: leading digits make the number; no
    // text ignores the edit; a number in use is refused with a message. TRUE when the copy
    // took the number.
    BOOL EndIdentifierEdit(int row, const char* text);
    int CopyId(int row) const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    void OnOK() override;

    void OnDblClk(NMHDR* header, LRESULT* result);
    void OnEndLabelEdit(NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()

private:
    std::vector<CIDTag*>& m_listed;
    const std::map<int, CIDTag*>& m_inUse;
    // One copy per listed tag, in the same order; the copies own no children.
    std::vector<std::unique_ptr<CIDTag>> m_copies;
    CDuplListCtrl m_list;
};
