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
    virtual CWnd* GetInstanceWindow() const { return nullptr; }
    // The texts the template's text objects take, by their text index, and the title of the
    // instance window (empty: the template page's name).
    virtual int GetTemplateTextCount() const { return 0; }
    virtual const char* GetTemplateText(int /*index*/) const { return ""; }
    virtual const char* GetTitleText() const { return ""; }
};
