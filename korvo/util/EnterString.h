// CEnterString: the small modal dialog in which the user types one line of text (a new name,
// most often), under a title and a prompt of the caller's; and IsValidIdentifier, the rule for
// names that must serve as identifiers. A caller that needs a new unique name asks in a loop:
// it shows the entry, stops when the user cancels, checks the text itself and, after its own
// message, asks again with the refused text shown.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/Dialog.h"

class CEnterString : public CDialog
{
public:
    static constexpr UINT kTemplateId = 604;
    static constexpr int kTextId = 2102;
    static constexpr int kPromptId = 2372;
    // Characters, as typed and as taken on OK.
    static constexpr int kMaxLength = 255;

    // The initial text becomes the entered text.
    explicit CEnterString(const char* initialText = "", CWnd* parent = nullptr);

    // Shows the text in the dialog under the caption and the prompt (an empty one leaves the
    // dialog's own in place). OK puts what the user typed into `text` and answers whether it
    // is not empty; Cancel answers FALSE and leaves `text` as it was. Callers pass one more
    // number out of habit; the dialog takes no notice of it.
    BOOL AskText(CString& text, const char* caption, const char* prompt, int unused = 20);
    // The same with the caption and the prompt from the language library.
    BOOL AskTextById(CString& text, UINT captionId, UINT promptId, int unused = 20);

    CString m_shownText;   // put into the edit when the dialog opens
    CString m_caption;     // empty: the dialog's own title
    CString m_prompt;      // empty: the dialog's own prompt
    CString m_enteredText; // after OK, what the user typed

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
};

// Whether the text may serve as an identifier: not empty, not beginning with a digit, and made
// of ASCII letters, digits and '_' and of other letters: every character beyond ASCII counts
// as one, except the C1 controls (U+0080 to U+009F); text that is not valid UTF-8 does not.
BOOL IsValidIdentifier(const char* text);
