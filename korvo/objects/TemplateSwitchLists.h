// What a template switch offers besides the object interface: its two lists that follow the
// parameters of its template page (the texts the template's text objects take and the
// variables of the parameters), which must be sized to the page's parameter count + 1 before
// its variables are joined. The template switch class derives from it as well as from
// CKisRect.
#pragma once

#include "platform/base/Types.h"

class CWnd;

class CTemplateSwitchLists
{
public:
    virtual ~CTemplateSwitchLists() = default;
    // Both lists get `size` entries: new entries are empty, extra ones go.
    virtual void ResizeParameterLists(int size) = 0;
    // Whether the switch's instance window is open now.
    virtual BOOL HasOpenInstance() const { return FALSE; }
    // The floating window of the switch's instance (null once it is gone) and whether it is
    // open; the window sets both.
    virtual void SetInstanceWindow(CWnd* /*window*/) {}
    virtual void SetInstanceOpen(BOOL /*open*/) {}
};
