// The switches' shared looks, press and target page.
#include "korvo/objects/detail/SwitchButton.h"

// ---- Looks ----

void CSwitchButton::SetTwoLooks(BOOL two)
{
    if (two != HasTwoLooks())
        SetReleasedAndPressedLooks(two);
}

ButtonFace CSwitchButton::GetFace(int look) const
{
    ButtonFace face = LookFace(look, kButtonFrame);
    // A switch keeps its bitmap in place and shows no value.
    face.bitmapFollowsPress = FALSE;
    face.invalid = FALSE;
    return face;
}

// ---- Operator input ----

int CSwitchButton::GetCursorId(POINT)
{
    return kCursorId;
}

void CSwitchButton::OnClick(int, int)
{
    m_nFlags |= kPressed;
}

BOOL CSwitchButton::Refresh()
{
    return FALSE;
}

void CSwitchButton::AfterLoad() {}

// ---- Target page ----

BOOL CSwitchButton::IsPageSwitch()
{
    return TRUE;
}

COnePage* CSwitchButton::GetTargetPage()
{
    return m_pTargetPage;
}

void CSwitchButton::SetTargetPage(COnePage* page)
{
    m_pTargetPage = page;
}

const char* CSwitchButton::GetTargetName()
{
    return m_targetName.GetString();
}
