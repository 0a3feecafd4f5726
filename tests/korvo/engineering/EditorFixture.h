// The script editor made as the program makes it (document template, frame, view) over a fake
// link, with the text and caret written in one string: "^" the caret, "«" the anchor and "»"
// the caret of a selection. Beeps are counted, the clipboard read and written as plain text.
#pragma once

#include "korvo/engineering/EditorFrame.h"
#include "korvo/engineering/EditorView.h"
#include "lang/Resource.h"
#include "platform/base/GlobalMemory.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"

#include "tests/korvo/engineering/ScriptEditorFixture.h"
#include "tests/support/EnglishLanguage.h"

#include <cstring>
#include <memory>
#include <string>

namespace korvo::test
{
class BeepCounter
{
public:
    BeepCounter()
    {
        m_previous = SetMessageBeepHook([this](UINT) { ++count; });
    }
    ~BeepCounter() { SetMessageBeepHook(m_previous); }
    BeepCounter(const BeepCounter&) = delete;
    BeepCounter& operator=(const BeepCounter&) = delete;
    int count = 0;

private:
    MessageBeepHook m_previous;
};

inline void PutClipboardText(const std::string& text)
{
    if (!::OpenClipboard(nullptr))
        return;
    ::EmptyClipboard();
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(::GlobalLock(block), text.c_str(), text.size() + 1);
    ::GlobalUnlock(block);
    ::SetClipboardData(CF_TEXT, block);
    ::CloseClipboard();
}

inline std::string ClipboardText()
{
    std::string text;
    if (!::OpenClipboard(nullptr))
        return text;
    if (HANDLE block = ::GetClipboardData(CF_TEXT))
    {
        text = static_cast<const char*>(::GlobalLock(block));
        ::GlobalUnlock(block);
    }
    ::CloseClipboard();
    return text;
}

struct Editor
{
    Registry registry;
    FakeLink link{registry};
    std::unique_ptr<CMultiDocTemplate> docTemplate;
    CEditorFrame* frame = nullptr;
    CEditorView* view = nullptr;
    HWND frameWindow = nullptr;

    // The options are stored first, as the editor reads them when it opens.
    Editor(const std::string& shown, const EditorOptions& options, bool store = true)
    {
        LoadEnglishLanguageLibrary();
        if (store)
            options.Save();
        long anchor = 0;
        long caret = 0;
        link.script = Parse(shown, anchor, caret).c_str();
        docTemplate =
            std::make_unique<CMultiDocTemplate>(IDR_SCRIPTTYPE, RUNTIME_CLASS(CEditorDoc),
                                                RUNTIME_CLASS(CEditorFrame), RUNTIME_CLASS(CEditorView));
        CDocument* document = docTemplate->CreateNewDocument();
        frame = static_cast<CEditorFrame*>(docTemplate->CreateNewFrame(document, nullptr));
        if (!frame)
            return;
        frameWindow = frame->m_hWnd;
        frame->SetOwners(&link);
        docTemplate->InitialUpdateFrame(frame, document, TRUE);
        view = frame->GetEditorView();
        view->SetFocus();
        Select(anchor, caret);
        AfxPumpWaitingMessages();
    }
    ~Editor()
    {
        // A frame that closed itself is gone with its object.
        if (frameWindow && ::IsWindow(frameWindow))
            ::DestroyWindow(frameWindow);
    }
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    void Select(std::size_t anchor, std::size_t caret)
    {
        view->SelectFrom(static_cast<long>(anchor), static_cast<long>(caret));
    }

    // The text without its marks, and where they stood (in positions: one per UTF-16 unit).
    static std::string Parse(const std::string& shown, long& anchor, long& caret)
    {
        std::u16string units = Utf8ToUtf16(shown);
        anchor = caret = -1;
        std::u16string text;
        for (char16_t ch : units)
        {
            const long here = static_cast<long>(text.size());
            if (ch == u'^')
                anchor = caret = here;
            else if (ch == u'«')
                anchor = here;
            else if (ch == u'»')
                caret = here;
            else
                text += ch;
        }
        if (caret < 0)
            caret = anchor < 0 ? 0 : anchor;
        if (anchor < 0)
            anchor = caret;
        return Utf16ToUtf8(text).GetString();
    }

    // The text (a line break as "\n") with the caret and selection marked.
    std::string Shown()
    {
        std::u16string text = view->ReadText();
        const long caret = view->CaretPosition();
        const long anchor = view->AnchorPosition();
        std::u16string out;
        for (long i = 0; i <= static_cast<long>(text.size()); ++i)
        {
            if (anchor == caret && i == caret)
                out += u'^';
            else if (anchor != caret && i == anchor)
                out += u'«';
            else if (anchor != caret && i == caret)
                out += u'»';
            if (i < static_cast<long>(text.size()))
                out += text[i];
        }
        return Utf16ToUtf8(out).GetString();
    }
};
} // namespace korvo::test
