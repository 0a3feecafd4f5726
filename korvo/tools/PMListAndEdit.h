// The process-variable list with its search box: typing selects the variable whose name (or
// comment, in comment order) matches best and scrolls it to the top; selecting a row writes its
// name (or comment) into the box. Each side's notify flag keeps the two from echoing each other.
#pragma once

#include "korvo/tools/detail/PMList.h"

#include "platform/ui/Edit.h"

class CPMListAndEdit;

class CPMListForEdit : public CPMList
{
public:
    explicit CPMListForEdit(CPMListAndEdit* pair);

    void NotifyParent() override;
    void SelectByText(const char* text);

    CPMListAndEdit* m_pPair;
    BOOL m_bNotify = TRUE;
};

class CEditForPMList : public CEdit
{
public:
    explicit CEditForPMList(CPMListAndEdit* pair) : m_pPair(pair) {}

    CPMListAndEdit* m_pPair;
    BOOL m_bNotify = TRUE;

protected:
    BOOL OnChange();
    DECLARE_MESSAGE_MAP()
};

class CPMListAndEdit
{
public:
    CPMListAndEdit();
    CPMListAndEdit(const CPMListAndEdit&) = delete;
    CPMListAndEdit& operator=(const CPMListAndEdit&) = delete;

    BOOL SubclassDlgItems(UINT listId, UINT editId, CWnd* parent);
    void SelectByText(const char* text);
    int SelectByName(const char* name, BOOL updateEdit);
    CPMaker* GetSelectedPMaker();
    int GetSelectedNameIndex();
    void UpdateEditFromSelection();
    void SelectByNameIndex(int index, BOOL updateEdit);

    BOOL m_bKeepSelection = FALSE;
    CPMListForEdit m_list;
    CEditForPMList m_edit;
};
