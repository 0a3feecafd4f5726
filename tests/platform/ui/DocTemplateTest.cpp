// Document templates: the seven document strings, which files suit a template, new documents
// numbered by kind, and a frame that cannot be made taking no document with it.
#include "platform/ui/DocTemplate.h"

#include "platform/ui/MessageBox.h"
#include "tests/platform/ui/FrameTestApp.h"

#include <gtest/gtest.h>

namespace frame_test
{
namespace
{
TEST(DocTemplateTest, TheDocumentStringsAreTheResourceStringsParts)
{
    TestApplication test;
    struct Case
    {
        CDocTemplate::DocStringIndex index;
        const char* drawing;
        const char* notes;
    };
    // The parts expected of each template, by index. An empty string means that the resource
    // leaves that part out.
    const Case cases[] = {
        {CDocTemplate::windowTitle, "", ""},
        {CDocTemplate::docName, "Drawing", "Notes"},
        {CDocTemplate::fileNewName, "Drawing", "Notes"},
        {CDocTemplate::filterName, "Drawings (*.tdr)", "Notes (*.tnt)"},
        {CDocTemplate::filterExt, ".tdr", ".tnt"},
        {CDocTemplate::regFileTypeId, "Test.Drawing", "Test.Notes"},
        {CDocTemplate::regFileTypeName, "Test Drawing", "Test Notes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.drawing);
        CString text;
        // The result tells whether the part has any text: FALSE for the empty window title, TRUE
        // for the others.
        EXPECT_EQ(test.app->m_pDrawingTemplate->GetDocString(text, c.index), *c.drawing ? TRUE : FALSE);
        EXPECT_EQ(text, c.drawing);
        test.app->m_pNotesTemplate->GetDocString(text, c.index);
        EXPECT_EQ(text, c.notes);
    }
    EXPECT_NE(test.app->m_pDrawingTemplate->m_hMenuShared, nullptr);
    EXPECT_NE(test.app->m_pDrawingTemplate->m_hAccelTable, nullptr);
    // Accelerators are optional: a template without them keeps a null handle.
    EXPECT_EQ(test.app->m_pNotesTemplate->m_hAccelTable, nullptr);
}

TEST(DocTemplateTest, FilesSuitTheTemplateOfTheirExtension)
{
    TestApplication test;
    struct Case
    {
        const char* path;
        CDocTemplate::Confidence drawing;
    };
    // Case does not matter, and only the extension of the last path component counts: the ".tdr"
    // in a folder's name does not make "plan" a drawing. Another extension lowers the confidence
    // to foreign and is not refused outright.
    const Case cases[] = {{"\\a\\plan.tdr", CDocTemplate::yesAttemptNative},
                          {"\\a\\PLAN.TDR", CDocTemplate::yesAttemptNative},
                          {"\\a\\plan.tnt", CDocTemplate::yesAttemptForeign},
                          {"\\a.tdr\\plan", CDocTemplate::yesAttemptForeign}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        CDocument* match = nullptr;
        EXPECT_EQ(test.app->m_pDrawingTemplate->MatchDocType(c.path, match), c.drawing);
        // No document is open under any of these paths, so there is no match to hand back.
        EXPECT_EQ(match, nullptr);
    }
}

TEST(DocTemplateTest, NewDocumentsAreNumberedByKind)
{
    TestApplication test;
    EXPECT_EQ(test.NewDrawing()->GetTitle(), "Drawing1");
    EXPECT_EQ(test.NewNotes()->GetTitle(), "Notes1");
    // The notes made in between do not use up a number of the drawings.
    EXPECT_EQ(test.NewDrawing()->GetTitle(), "Drawing2");
    int count = 0;
    POSITION position = test.app->m_pDrawingTemplate->GetFirstDocPosition();
    // GetNextDoc moves the position on and leaves it null after the last document, which ends the
    // loop.
    while (position)
    {
        CDocument* document = test.app->m_pDrawingTemplate->GetNextDoc(position);
        EXPECT_EQ(document->GetDocTemplate(), test.app->m_pDrawingTemplate);
        ++count;
    }
    // The notes belong to the other template and are not met in this walk.
    EXPECT_EQ(count, 2);
}

TEST(DocTemplateTest, TheFirstOpenDocumentOfAKindIsFoundAcrossTheTemplates)
{
    TestApplication test;
    EXPECT_EQ(FindOpenDocument<CNotesDoc>(), nullptr);
    CDocument* drawing = test.NewDrawing();
    test.NewDrawing();
    // Open documents of another kind do not count as a find.
    EXPECT_EQ(FindOpenDocument<CNotesDoc>(), nullptr);
    CDocument* notes = test.NewNotes();
    test.NewNotes();
    // Two of each kind are open by now, and the one made first is returned.
    EXPECT_EQ(FindOpenDocument<CDrawingDoc>(), drawing);
    EXPECT_EQ(FindOpenDocument<CNotesDoc>(), notes);
}

TEST(DocTemplateTest, ATemplateWhoseFrameCannotBeMadeMakesNoDocument)
{
    TestApplication test;
    // A resource without a menu: the frame is not made.
    auto* broken = new CMultiDocTemplate(4711, RUNTIME_CLASS(CDrawingDoc), RUNTIME_CLASS(CMDIFrameWnd),
                                         RUNTIME_CLASS(CDrawingView));
    test.app->AddDocTemplate(broken);
    // Answers any message box at once, so that a report of the failure cannot hold up the test.
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
    // A null path asks for a new, untitled document.
    EXPECT_EQ(broken->OpenDocumentFile(nullptr), nullptr);
    SetMessageBoxHook(nullptr);
    // A null first position means that the template's list is empty: the document went away along
    // with the failed frame.
    EXPECT_EQ(broken->GetFirstDocPosition(), nullptr);
}
} // namespace
} // namespace frame_test
