// CKorvoDocTemplate: the project's document template, which keeps per language the template's
// standard menu and the run-mode menu, and makes one of them the shared menu when run mode
// starts or stops.
#pragma once

#include "platform/ui/DocTemplate.h"

class CKorvoDocTemplate : public CMultiDocTemplate
{
    DECLARE_DYNAMIC(CKorvoDocTemplate)
public:
    static constexpr int kLanguageSlots = 7; // English, Czech, German, Hungarian, Russian, French, Spanish

    // The standard menu (the template's resource) is recorded in the slot of the language.
    CKorvoDocTemplate(UINT idResource, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                      CRuntimeClass* viewClass, int language);
    // Every menu of both arrays goes exactly once (the shared one through the base).
    ~CKorvoDocTemplate() override;

    // Loads the run-mode menu of the current language into its slot; FALSE when missing.
    BOOL LoadRunModeMenu(UINT menuId);
    // Makes the run-mode menu (TRUE) or the standard menu (FALSE) of the language the shared
    // menu and returns it.
    HMENU SelectMenu(BOOL runMode);
    // A new page window shows its page whole where the layout gives it no size of its own.
    void InitialUpdateFrame(CFrameWnd* frame, CDocument* document, BOOL makeVisible = TRUE) override;

    int GetLanguage() const { return m_language; }
    HMENU GetStandardMenu() const { return m_standardMenus[m_language]; }
    HMENU GetRunModeMenu() const { return m_runModeMenus[m_language]; }

private:
    HMENU m_standardMenus[kLanguageSlots] = {};
    HMENU m_runModeMenus[kLanguageSlots] = {};
    int m_language;
};
