// CSwitchTemplate: a button that opens, at run time, a new instance of a template page in a
// window of its own. Its variables take the places of the template's parameters (slot k + 1
// for parameter k; slot 0 is the enable variable) and its texts replace the texts of the
// template's text objects by their text index. Its face is the shared button face with one
// look, or a released and a pressed look, as the page switch's.
#pragma once

#include "korvo/objects/TemplateSwitchLists.h"
#include "korvo/objects/detail/SwitchButton.h"

#include "platform/base/Array.h"
#include "platform/base/String.h"
#include "platform/ui/Gdi.h"

#include <vector>

class CSwitchTemplate : public CSwitchButton, public CTemplateSwitchLists
{
    DECLARE_SERIAL(CSwitchTemplate)
public:
    static constexpr int kTypeId = 2031;
    // Flags.
    static constexpr BYTE kTitleFromCaption = 0x08; // the instance's title is caption 0
    static constexpr BYTE kDefaultFlags = 0x07;

    // One grey look with a frame, no target, only the enable slot.
    CSwitchTemplate();
    // The settings; the copy's variables are unbound and it has no target page or instance.
    CSwitchTemplate(const CSwitchTemplate& other);
    CSwitchTemplate& operator=(const CSwitchTemplate&) = delete;

    // After the base fields: variable names, captions, texts (from file version 308 on), font
    // id, target name, window title, design font height and width, text colours, face words,
    // bitmap ids, flags without the pressed bit.
    void Serialize(CArchive& ar) override;

    const char* GetVarName(int index) override;
    CArgLFBase* GetVar(int index) override;
    void SetVar(int index, CArgLFBase* variable) override;
    void SetVarName(int index, const char* name) override;
    int GetVarCount() override;
    // Slot 1, or none while the switch has only its enable slot.
    int GetMainVarIndex(POINT point) override;
    CArgLFBase* GetMainVar(POINT point) override;
    int HasEnableVar() override;
    // The enable line and one line per parameter of the target template page; nothing when
    // the target names no template page.
    void FillVarNames(CComboBox* combo) override;
    void CopyFrom(const CKisRect* other) override;
    CKisRect* Clone() const override;
    // The property dialog on a clone; on OK the switch takes it.
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
    BOOL IsTemplateSwitch() override;
    void ResetRuntimeState(COnePage* page) override;
    // Enabled without an enable variable; otherwise only while it is good and not zero.
    BOOL IsEnabled() override;

    // ---- The template's lists ----

    // Names and variables get `size` entries (at least the enable slot).
    void ResizeParameterLists(int size) override;
    BOOL HasOpenInstance() const override { return m_bInstanceOpen != 0; }
    void SetInstanceWindow(CWnd* window) override { m_pInstanceWindow = window; }
    void SetInstanceOpen(BOOL open) override { m_bInstanceOpen = open ? 1 : 0; }
    CWnd* GetInstanceWindow() const override { return m_pInstanceWindow; }
    int GetTemplateTextCount() const override { return m_texts.GetSize(); }
    const char* GetTemplateText(int index) const override;
    // Caption 0 with flag bit 3, else the window title.
    const char* GetTitleText() const override;

    // ---- Own operations ----

    // The looks, texts, flags, target name, window title, font and variable names; the
    // variables follow the names' count, the bound ones, the target page and the instance
    // are not taken.
    void CopySettings(const CSwitchTemplate& other);

    CString m_windowTitle;
    CStringArray m_texts;
    CStringArray m_varNames;
    std::vector<CArgLFBase*> m_vars; // not owned; as many as the names
    // Run time.
    BYTE m_bInstanceOpen = 0;
    CWnd* m_pInstanceWindow = nullptr;
};
