// CItemChooserWnd: the borderless pop-up that lists the document's item prototypes of one
// kind (dynamic or static, never the line) by their type names in a sorted list box; choosing
// one closes it and inserts a new item of that prototype into the active report's view;
// losing the focus closes it without a choice.
#pragma once

#include "platform/ui/FrameWnd.h"
#include "platform/ui/ListBox.h"

#include <functional>
#include <vector>

class CKisRect;

class CItemChooserWnd : public CFrameWnd
{
public:
    // choose: called with the chosen prototype's index; closed: when the window is gone.
    CItemChooserWnd(std::function<void(int prototype)> choose, std::function<void()> closed = {});

    // The pop-up at a screen point, listing the prototypes of the kind; its width fits the
    // widest name of the kind's prototypes (the line counted) plus a scroll bar and 10; its
    // bottom lies 20 pixels above `bottom`, at least 30 below its top.
    BOOL Open(CWnd* owner, POINT topLeft, int bottom, const std::vector<CKisRect*>& prototypes, BOOL dynamic);
    // The list's entries: text and prototype index, in list order.
    CListBox& GetList() { return m_list; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;
    void OnActivate(UINT state, CWnd* other, BOOL minimized);
    DECLARE_MESSAGE_MAP()

private:
    void Choose();
    CListBox m_list;
    std::function<void(int)> m_choose;
    std::function<void()> m_closed;
    bool m_closing = false;
};
