// A project's script side in small for the script editor's tests: registry objects (modules,
// groups, entries) and a link that stands for the project document and the main window.
#pragma once

#include "korvo/engineering/EditMath.h"
#include "korvo/engineering/ScriptEditorLink.h"
#include "korvo/model/ConfGroup.h"
#include "korvo/model/ConfMathObject.h"
#include "korvo/model/DbsConfObject.h"
#include "platform/ui/Wnd.h"

#include <memory>
#include <string>
#include <vector>

namespace korvo::test
{
// A project's registry in small: modules, groups, entries.
struct Registry
{
    // Entries are declared after the objects they point to, so they are destroyed first. Growing
    // either vector moves the unique_ptrs but not what they own, so pointers handed out by the
    // builders stay good as long as the registry lives.
    std::vector<std::unique_ptr<CTypeObject>> objects;
    std::vector<std::unique_ptr<CDbsConfObject>> entries;

    CConfMathObject* Module(const char* name, const char* text)
    {
        auto module = std::make_unique<CConfMathObject>();
        module->m_strName = name;
        module->m_strText = text;
        objects.push_back(std::move(module));
        return static_cast<CConfMathObject*>(objects.back().get());
    }
    // The members must already be in the registry. Nested calls such as Group("G", {Module("A",
    // "")}) work, because the arguments are built before the group is added.
    CConfGroup* Group(const char* name, std::initializer_list<CTypeObject*> members)
    {
        auto group = std::make_unique<CConfGroup>();
        group->m_strName = name;
        for (CTypeObject* member : members)
            group->m_members.Add(member);
        objects.push_back(std::move(group));
        return static_cast<CConfGroup*>(objects.back().get());
    }
    // A plain CTypeObject, so the dynamic_cast in GetModules passes over it.
    CTypeObject* Screen(const char* name)
    {
        objects.push_back(std::make_unique<CTypeObject>(name, CTypeObject::kScreen, 7));
        return objects.back().get();
    }
    // Goes into its own list, whose order gives the index GetEntry takes.
    CDbsConfObject* Entry(const char* computer, const char* application,
                          std::initializer_list<CTypeObject*> items)
    {
        auto entry = std::make_unique<CDbsConfObject>();
        entry->m_strComputer = computer;
        entry->m_strApplication = application;
        for (CTypeObject* item : items)
            entry->m_objects.Add(item);
        entries.push_back(std::move(entry));
        return entries.back().get();
    }
};

// Tests set the public fields to choose what the code under test is told, and read them back to
// see what it did. An editor session runs through OpenEditor, which remembers the dialog, and then
// EditorSavesAndCloses, which reports back to it.
class FakeLink : public ScriptEditorLink
{
public:
    // Held by reference: the registry must outlive the link, and objects added later are seen too.
    Registry& registry;
    CString script = "own script";
    BOOL fromDatabase = FALSE;
    BOOL mayChange = TRUE;
    BOOL editorOpen = FALSE;
    BOOL scriptChanged = FALSE;
    BOOL modified = FALSE;
    // When false, OpenEditor returns null and leaves textWhenOpened and owner as they were.
    bool canOpen = true;
    CString textWhenOpened;
    CWnd* owner = nullptr;
    CWnd* mainWindow = nullptr;
    CString messageText;
    std::vector<std::string> logged;

    explicit FakeLink(Registry& r) : registry(r) {}

    CString GetScriptText() const override { return script; }
    void SetScriptText(const CString& text) override { script = text; }
    BOOL IsFromDatabase() const override { return fromDatabase; }
    int GetEntryCount() const override { return static_cast<int>(registry.entries.size()); }
    // The index is not checked; it must lie between 0 and GetEntryCount() - 1.
    CDbsConfObject* GetEntry(int index) const override { return registry.entries[index].get(); }
    // Appends in the order of creation and does not empty the array first.
    void GetModules(CArray<CConfMathObject*, CConfMathObject*>& modules) const override
    {
        for (const auto& object : registry.objects)
        {
            if (auto* module = dynamic_cast<CConfMathObject*>(object.get()))
                modules.Add(module);
        }
    }
    BOOL MayChangeScripts() const override { return mayChange; }
    void SetProjectModified() override { modified = TRUE; }
    BOOL IsEditorOpen() const override { return editorOpen; }
    void SetEditorOpen(BOOL open) override { editorOpen = open; }
    BOOL IsScriptChanged() const override { return scriptChanged; }
    void SetScriptChanged(BOOL changed) override { scriptChanged = changed; }
    CString GetProjectTitle() const override { return "Plant"; }
    CWnd* GetMainWindow() const override { return mainWindow; }
    void ShowMessageText(const CString& text) override { messageText = text; }
    void LogError(const CString& text) override { logged.emplace_back(text.GetString()); }
    int GetErrorPosition() const override { return -1; }
    CString GetErrorMessage() const override { return {}; }
    // The dialog itself stands in for the editor's window. editorOpen is not touched here; it
    // changes through SetEditorOpen or by the test.
    CWnd* OpenEditor(CWnd* ownerDialog) override
    {
        if (!canOpen)
            return nullptr;
        textWhenOpened = script;
        owner = ownerDialog;
        return ownerDialog;
    }
    CWnd* GetEditorWindow() const override { return nullptr; }

    // What the editor does when the engineer saves and closes it.
    void EditorSavesAndCloses(const CString& text)
    {
        // The state is complete before the message goes out. It is posted, not sent, so the dialog
        // reacts when messages are next pumped. OpenEditor must have succeeded first, as owner is
        // null until then.
        script = text;
        scriptChanged = TRUE;
        editorOpen = FALSE;
        owner->PostMessage(CEditMath::kEditorClosed, 0, 0);
    }
};

} // namespace korvo::test
