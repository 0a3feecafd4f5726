// The one-line text entry and the identifier rule.
#include "korvo/util/EnterString.h"

#include "lang/ids/Events.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/DataExchange.h"

#include <string_view>

// The header gives the ids as plain numbers and includes no resource header, so the build stops
// here if one of them drifts from the language resources.
static_assert(CEnterString::kTemplateId == IDD_ENTER_STRING);
static_assert(CEnterString::kTextId == IDC_ENTER_STRING_TEXT);
static_assert(CEnterString::kPromptId == IDC_ENTER_STRING_PROMPT);

CEnterString::CEnterString(const char* initialText, CWnd* parent)
    : CDialog(kTemplateId, parent), m_enteredText(initialText ? initialText : "")
{}

BOOL CEnterString::AskText(CString& text, const char* caption, const char* prompt, int)
{
    m_shownText = text;
    m_caption = caption ? caption : "";
    m_prompt = prompt ? prompt : "";
    // Any result but OK leaves before `text` is touched. After OK the assignment comes first, so
    // an empty entry answers FALSE too, but with `text` emptied.
    if (DoModal() != IDOK)
        return FALSE;
    text = m_enteredText;
    return text.IsEmpty() ? FALSE : TRUE;
}

BOOL CEnterString::AskTextById(CString& text, UINT captionId, UINT promptId, int unused)
{
    CString caption;
    CString prompt;
    // A string that cannot be loaded counts as empty, which makes OnInitDialog keep the dialog's
    // own wording.
    if (!caption.LoadString(captionId))
        caption.Empty();
    if (!prompt.LoadString(promptId))
        prompt.Empty();
    return AskText(text, caption, prompt, unused);
}

void CEnterString::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, kTextId, m_enteredText);
    DDV_MaxChars(dx, m_enteredText, kMaxLength);
}

BOOL CEnterString::OnInitDialog()
{
    // The shown text replaces whatever the constructor put into the entry.
    m_enteredText = m_shownText;
    // The base call moves m_enteredText into the edit through DoDataExchange, so the member has to
    // be set before it.
    CDialog::OnInitDialog();
    SendDlgItemMessage(kTextId, EM_LIMITTEXT, kMaxLength);
    if (!m_prompt.IsEmpty())
        SetDlgItemText(kPromptId, m_prompt);
    if (!m_caption.IsEmpty())
        SetWindowText(m_caption);
    return TRUE;
}

BOOL IsValidIdentifier(const char* text)
{
    const std::string_view bytes(text ? text : "");
    // The UTF-8 check has to pass before the loop, which then judges bytes beyond ASCII one at a
    // time. "_9" is accepted, "9_" is refused for its first byte.
    if (bytes.empty() || (bytes.front() >= '0' && bytes.front() <= '9') || !IsValidUtf8(bytes))
        return FALSE;
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // In valid UTF-8 a C2 byte can only begin a character, so the look at the next byte never
        // starts in the middle of one. C2 85 is refused, C3 B6 passes as two accepted bytes.
        if (byte >= 0x80)
        {
            // U+0080 to U+009F, the C1 controls, are the two bytes C2 80 to C2 9F.
            if (byte == 0xC2 && i + 1 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) < 0xA0)
                return FALSE;
            continue;
        }
        const bool letterOrDigit = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                                   (byte >= 'a' && byte <= 'z') || byte == '_';
        if (!letterOrDigit)
            return FALSE;
    }
    return TRUE;
}
