// CSwitchButton: what the page switch and the template switch share. Both name a target page,
// which run start resolves; a press shows the pressed look while held and a click makes the
// page view open the target. The face has one look, or a released and a pressed look, with a
// bitmap that stays in place and no value.
#pragma once

#include "korvo/objects/detail/FaceButton.h"

#include "platform/base/String.h"

class CSwitchButton : public CFaceButton
{
public:
    static constexpr BYTE kButtonFrame = 0x04;
    // The application's cursor over a switch.
    static constexpr int kCursorId = 4;

    CSwitchButton& operator=(const CSwitchButton&) = delete;

    int GetCursorId(POINT point) override;
    void OnClick(int x, int y) override;
    BOOL Refresh() override;
    void AfterLoad() override;
    BOOL IsPageSwitch() override;
    COnePage* GetTargetPage() override;
    void SetTargetPage(COnePage* page) override;
    const char* GetTargetName() override;

    BOOL HasTwoLooks() const { return m_textColors.GetSize() == 2; }
    int GetLookCount() const override { return m_textColors.GetSize(); }
    // Look 1 while pressed with two looks, else look 0.
    int GetCurrentLook() const override { return HasTwoLooks() && IsPressed() ? 1 : 0; }
    // Two looks (look 0 copied) or one (look 1 dropped).
    void SetTwoLooks(BOOL two);
    ButtonFace GetFace(int look) const override;

    CString m_targetName;
    COnePage* m_pTargetPage = nullptr; // run time, not owned

protected:
    explicit CSwitchButton(BYTE flags) : CFaceButton(flags) {}
    // The base fields only, without the target: the switch copies its settings itself.
    CSwitchButton(const CSwitchButton& other) : CFaceButton(other) {}
};
