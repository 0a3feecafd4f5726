// CObjectChooserWnd: the pop-up that lists the library's prototypes of one kind (dynamic, or
// static without the line) by their type names in a sorted list box; choosing one closes it
// and hands the prototype's index on; losing the focus closes it without a choice.
#pragma once

#include "platform/ui/FrameWnd.h"
#include "platform/ui/ListBox.h"

#include <functional>
#include <vector>

class CKisRect;

class CObjectChooserWnd : public CFrameWnd
{
public:
    // choose: called with the chosen prototype's index; closed: when the window is gone.
    CObjectChooserWnd(std::function<void(int prototype)> choose, std::function<void()> closed);

    // The pop-up in the screen rectangle, owned by `owner`, listing the prototypes of the kind
    // (1 dynamic, 0 static) in prototype order into the sorted list; the first entry selected.
    BOOL Open(CWnd* owner, const RECT& rect, const std::vector<CKisRect*>& prototypes, int kind);
    CListBox& GetList() { return m_list; }
    // The prototype index of each list position.
    const std::vector<int>& GetIndexMap() const { return m_indexMap; }
    int GetKind() const { return m_nKind; }

    // The width that fits the widest type name of the kind (the line counted for the static
    // kind), a vertical scroll bar and 10 pixels, measured in the device context.
    static int ChooserWidth(CDC& dc, const std::vector<CKisRect*>& prototypes, int kind);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;
    void OnActivate(UINT state, CWnd* other, BOOL minimized);
    DECLARE_MESSAGE_MAP()

private:
    void Choose();
    CListBox m_list;
    std::vector<int> m_indexMap;
    int m_nKind = 1;
    // Set while the list may close the pop-up on losing the focus.
    bool m_bActive = false;
    std::function<void(int)> m_choose;
    std::function<void()> m_closed;
};
