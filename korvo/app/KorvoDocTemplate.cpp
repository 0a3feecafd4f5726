// The project template with its standard and run-mode menus.
#include "korvo/app/detail/KorvoDocTemplate.h"

#include "korvo/screens/KorvoMDIChildWnd.h"

#include "platform/ui/Menu.h"

// Holds a standard and a run-mode menu for each language slot and switches m_hMenuShared, the menu
// handle of the base class, between them. The constructor enters the base's menu in the standard
// slot of the current language, LoadRunModeMenu fills the run-mode slot, and SelectMenu makes one
// of the two the shared menu.
IMPLEMENT_DYNAMIC(CKorvoDocTemplate, CMultiDocTemplate)

CKorvoDocTemplate::CKorvoDocTemplate(UINT idResource, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                                     CRuntimeClass* viewClass, int language)
    : CMultiDocTemplate(idResource, docClass, frameClass, viewClass),
      m_language(language >= 0 && language < kLanguageSlots ? language : 0)
{
    m_standardMenus[m_language] = m_hMenuShared;
}

CKorvoDocTemplate::~CKorvoDocTemplate()
{
    // Which menu is the shared one depends on the last SelectMenu: after a switch to run mode the
    // standard menu is destroyed here.
    for (HMENU* slots : {m_standardMenus, m_runModeMenus})
    {
        for (int i = 0; i < kLanguageSlots; ++i)
        {
            // The base destroys the shared menu; the others are ours.
            if (slots[i] == m_hMenuShared)
                slots[i] = nullptr;
            else if (slots[i] && ::IsMenu(slots[i]))
                ::DestroyMenu(slots[i]);
            slots[i] = nullptr;
        }
    }
}

BOOL CKorvoDocTemplate::LoadRunModeMenu(UINT menuId)
{
    HMENU menu = ::LoadMenu(nullptr, MAKEINTRESOURCE(menuId));
    if (!menu)
        return FALSE;
    if (m_runModeMenus[m_language] && m_runModeMenus[m_language] != m_hMenuShared)
        ::DestroyMenu(m_runModeMenus[m_language]);
    m_runModeMenus[m_language] = menu;
    return TRUE;
}

HMENU CKorvoDocTemplate::SelectMenu(BOOL runMode)
{
    HMENU menu = runMode ? m_runModeMenus[m_language] : m_standardMenus[m_language];
    // An empty slot leaves the menu in use as it is.
    if (menu)
        m_hMenuShared = menu;
    return m_hMenuShared;
}

void CKorvoDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* document, BOOL makeVisible)
{
    CMultiDocTemplate::InitialUpdateFrame(frame, document, makeVisible);
    // Fitting follows the base call, which gives the views their initial update.
    if (auto* pageWindow = dynamic_cast<CKorvoMDIChildWnd*>(frame))
        pageWindow->FitToPage();
}
