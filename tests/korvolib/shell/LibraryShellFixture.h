// What the tests of the library manager's shell share: an installation with the main program's
// settings file of a user level (written by the main program's own writer), the application
// started and closed as a user closes it, message boxes answered and recorded, and library
// files written by the program for the tests.
#pragma once

#include "korvolib/core/KorvolibDoc.h"
#include "korvolib/core/OneItem.h"
#include "korvolib/core/OneLib.h"
#include "korvolib/shell/LibraryApp.h"
#include "korvolib/shell/MainFrame.h"
#include "korvolib/view/KorvolibView.h"
#include "lang/KorvoLibResource.h"
#include "tests/support/FreshInstallation.h"
#include "tests/support/ProgramSession.h"
#include "tests/support/TestSupport.h"

#include "platform/base/MessageQueue.h"
#include "platform/base/Path.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvolib_shell_test
{
inline CString Text(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

class LibraryShellTest : public testing::Test
{
protected:
    void SetUp() override
    {
        korvo::test::StartFromFreshInstallation();
        std::filesystem::remove_all(ProgramFolder());
        std::filesystem::create_directories(ProgramFolder());
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text.Str());
            return boxAnswer;
        });
    }

    void TearDown() override
    {
        Close();
        SetMessageBoxHook({});
    }

    static std::string ProgramFolder() { return HostPath(GetDefaultProgramFolder().GetString()); }

    // The main program's settings file of a user level, as the main program writes it.
    static void UseKorvoCof(const char* fixture)
    {
        std::filesystem::copy_file(std::string(KORVO_MAIN_FILES_DIR) + "/" + fixture + "/korvo.cof",
                                   ProgramFolder() + "/korvo.cof",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    BOOL Start()
    {
        app = std::make_unique<CLibraryApp>();
        return app->InitInstance();
    }

    CMainFrame* Frame() const { return app ? app->GetMainFrame() : nullptr; }
    CKorvolibDoc* Document() const { return app ? app->GetLibraryDocument() : nullptr; }

    // Delivers what waits.
    void Run(int rounds = 5) { korvo::test::RunWaiting(app, rounds, 100); }

    // Closes the main window as the user does, then ends the application.
    void Close() { korvo::test::CloseProgram(app, Frame()); }

    // A library written by the program (host path): groups of items, each item with the given
    // name, filled by the caller.
    std::string WriteLibrary(const std::function<void(CKorvolibDoc&)>& fill, const char* name = "lib.klb")
    {
        const std::string path = korvo::test::NewTestFolder() + "/" + name;
        CKorvolibDoc document;
        fill(document);
        EXPECT_TRUE(document.OnSaveDocument(SystemPath(path)));
        return path;
    }

    static COneItem* AddItem(CKorvolibDoc& document, int group, const char* name,
                             RECT rect = {20, 20, 300, 200})
    {
        while (document.GetGroupCount() <= group)
        {
            auto* added = new COneLib;
            added->m_strName = ("G" + std::to_string(document.GetGroupCount())).c_str();
            document.m_pGroups->Add(added);
        }
        auto* item = new COneItem;
        item->m_strName = name;
        item->m_rect = rect;
        item->m_rcDesign = {static_cast<SHORT>(rect.top), static_cast<SHORT>(rect.left),
                            static_cast<SHORT>(rect.bottom), static_cast<SHORT>(rect.right)};
        document.GetGroup(group)->m_pItems->Add(item);
        return item;
    }

    std::vector<std::string> boxes;
    int boxAnswer = IDOK;
    std::unique_ptr<CLibraryApp> app;
};
} // namespace korvolib_shell_test
