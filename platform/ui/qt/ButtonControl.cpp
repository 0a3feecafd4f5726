// The "Button" class: push buttons (a push button toolkit widget), check boxes and radio
// buttons (the toolkit's, whose state only the control changes: a plain check box or radio
// button stays as it is until the program checks it, an automatic one follows the rules of
// the original platform), group boxes (a frame with a title that lets clicks through), and
// owner-drawn buttons (BS_OWNERDRAW), which ask their parent to draw them (WM_DRAWITEM).
#include "platform/ui/ControlMessages.h"
#include "platform/ui/DialogBox.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/ControlHost.h"
#include "platform/ui/qt/DeviceContext.h"
#include "platform/ui/qt/GdiData.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <vector>

namespace korvo::ui
{
namespace
{
// The toolkit's buttons without their own idea of the next check state; a click anywhere in
// the window is a click on the button, as on the original platform.
class HeldCheckBox final : public QCheckBox
{
protected:
    void nextCheckState() override {}
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

class HeldRadioButton final : public QRadioButton
{
protected:
    void nextCheckState() override {}
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

class HeldPushButton final : public QPushButton
{
protected:
    void nextCheckState() override {}
};

// What the owner draws a button on: an image of the button's size, in its client coordinates.
class ButtonImageContext final : public DeviceContext
{
public:
    explicit ButtonImageContext(QImage& image) : m_image(image) {}
    QImage* Image() override { return &m_image; }
    QPaintDevice* PaintDevice() override { return &m_image; }
    QRect Area() override { return m_image.rect(); }
    bool IsMemory() const override { return false; }

private:
    QImage& m_image;
};

// A push button whose face the parent draws each time it is shown: the item state says
// whether it is pressed (ODS_SELECTED), has the focus (ODS_FOCUS) or is disabled (ODS_DISABLED).
class OwnerDrawPushButton final : public QPushButton
{
public:
    explicit OwnerDrawPushButton(HWND hwnd) : m_hwnd(hwnd) {}

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent*) override
    {
        ControlState* state = FindControl(m_hwnd);
        const HWND parent = state ? state->Parent() : nullptr;
        if (!state || !parent || width() <= 0 || height() <= 0)
            return;
        QImage image(size(), QImage::Format_RGB32);
        image.fill(palette().color(QPalette::Button));
        auto context = std::make_shared<ButtonImageContext>(image);
        if (auto font = FindGdiObjectAs<FontData>(state->m_font))
            context->state.font = font;
        DRAWITEMSTRUCT drawItem{};
        drawItem.CtlType = ODT_BUTTON;
        drawItem.CtlID = static_cast<UINT>(state->Id());
        drawItem.itemAction = ODA_DRAWENTIRE;
        if (isDown())
            drawItem.itemState |= ODS_SELECTED;
        if (hasFocus())
            drawItem.itemState |= ODS_FOCUS;
        if (!isEnabled())
            drawItem.itemState |= ODS_DISABLED;
        drawItem.hwndItem = m_hwnd;
        drawItem.rcItem = RECT{0, 0, width(), height()};
        drawItem.hDC = RegisterDeviceContext(context);
        ::SendMessage(parent, WM_DRAWITEM, static_cast<WPARAM>(drawItem.CtlID),
                      reinterpret_cast<LPARAM>(&drawItem));
        UnregisterDeviceContext(drawItem.hDC);
        QPainter painter(this);
        painter.drawImage(0, 0, image);
    }

private:
    HWND m_hwnd;
};

class ButtonState final : public ControlState
{
public:
    ButtonState(HWND hwnd, const CREATESTRUCT& cs) : ControlState(hwnd, cs), m_type(cs.style & BS_TYPEMASK)
    {
        const bool pushLike = (cs.style & BS_PUSHLIKE) != 0;
        const QString text = ToQString(cs.lpszName);
        if (IsGroup())
        {
            m_group = new QGroupBox(text);
            m_group->setFocusPolicy(Qt::NoFocus);
            Adopt(m_group);
            // A group box lies over the controls it frames: clicks go through to them.
            m_group->setAttribute(Qt::WA_TransparentForMouseEvents);
            if (QWidget* host = Host())
                host->setAttribute(Qt::WA_TransparentForMouseEvents);
            return;
        }
        if (IsCheck() && !pushLike)
        {
            auto* box = new HeldCheckBox;
            box->setTristate(m_type == BS_3STATE || m_type == BS_AUTO3STATE);
            m_button = box;
        }
        else if (IsRadio() && !pushLike)
        {
            auto* radio = new HeldRadioButton;
            radio->setAutoExclusive(false);
            m_button = radio;
        }
        else if (m_type == BS_OWNERDRAW)
        {
            m_button = new OwnerDrawPushButton(hwnd);
        }
        else
        {
            auto* push = new HeldPushButton;
            push->setAutoDefault(false);
            push->setDefault(m_type == BS_DEFPUSHBUTTON);
            push->setCheckable(pushLike);
            m_button = push;
        }
        m_button->setFocusPolicy(Qt::StrongFocus);
        SetButtonText(text);
        Adopt(m_button);
        const HWND self = hwnd;
        QObject::connect(m_button, &QAbstractButton::clicked, m_button, [self] {
            if (auto* state = FindControlOf<ButtonState>(self))
                state->Clicked();
        });
        QObject::connect(m_button, &QAbstractButton::pressed, m_button, [self] {
            if (auto* state = FindControlOf<ButtonState>(self); state && (state->Style() & BS_NOTIFY))
                state->Command(BN_HILITE);
        });
    }

    bool IsGroup() const { return m_type == BS_GROUPBOX; }
    bool IsCheck() const
    {
        return m_type == BS_CHECKBOX || m_type == BS_AUTOCHECKBOX || m_type == BS_3STATE ||
               m_type == BS_AUTO3STATE;
    }
    bool IsRadio() const { return m_type == BS_RADIOBUTTON || m_type == BS_AUTORADIOBUTTON; }
    bool IsPush() const { return !IsGroup() && !IsCheck() && !IsRadio(); }

    void Clicked()
    {
        const HWND self = Hwnd();
        switch (m_type)
        {
        case BS_AUTOCHECKBOX:
            SetCheck(m_check == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED);
            break;
        case BS_AUTO3STATE:
            SetCheck(m_check == BST_UNCHECKED ? BST_CHECKED
                     : m_check == BST_CHECKED ? BST_INDETERMINATE
                                              : BST_UNCHECKED);
            break;
        case BS_AUTORADIOBUTTON:
            CheckInGroup();
            break;
        default:
            // The program decides the state of the others.
            SyncWidget();
            break;
        }
        if (::IsWindow(self))
            Command(BN_CLICKED);
    }

    // An automatic radio button checks itself and unchecks the others of its group.
    void CheckInGroup()
    {
        const HWND self = Hwnd();
        const HWND parent = Parent();
        SetCheck(BST_CHECKED);
        if (!parent)
            return;
        for (HWND other : OthersOfGroup(parent, self))
        {
            if (::SendMessage(other, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
                ::SendMessage(other, BM_SETCHECK, BST_UNCHECKED, 0);
        }
    }

    // The other usable items of the button's group, each once. A disabled button is never the
    // group's next item, so a walk from a disabled one would never come back to it: it ends at
    // the first item seen twice.
    static std::vector<HWND> OthersOfGroup(HWND parent, HWND self)
    {
        std::vector<HWND> others;
        for (HWND other = ::GetNextDlgGroupItem(parent, self, FALSE);
             other && other != self && std::find(others.begin(), others.end(), other) == others.end();
             other = ::GetNextDlgGroupItem(parent, other, FALSE))
            others.push_back(other);
        return others;
    }

    // The checked radio button of a group is the group's tab stop.
    void MoveTabStopHere()
    {
        const HWND self = Hwnd();
        const HWND parent = Parent();
        ::SetWindowLong(self, GWL_STYLE, static_cast<LONG>(Style() | WS_TABSTOP));
        if (!parent)
            return;
        for (HWND other : OthersOfGroup(parent, self))
        {
            if (::SendMessage(other, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
            {
                const LONG style = ::GetWindowLong(other, GWL_STYLE);
                ::SetWindowLong(other, GWL_STYLE, style & ~static_cast<LONG>(WS_TABSTOP));
            }
        }
    }

    void SetCheck(WPARAM check)
    {
        if (IsRadio())
        {
            m_check = check == BST_UNCHECKED ? BST_UNCHECKED : BST_CHECKED;
            if (m_check == BST_CHECKED)
                MoveTabStopHere();
        }
        else if (IsCheck() || (Style() & BS_PUSHLIKE))
            m_check = (check == BST_INDETERMINATE && (m_type == BS_3STATE || m_type == BS_AUTO3STATE))
                          ? BST_INDETERMINATE
                      : check == BST_UNCHECKED ? BST_UNCHECKED
                                               : BST_CHECKED;
        SyncWidget();
    }

    void SyncWidget()
    {
        if (!m_button)
            return;
        const QSignalBlocker block(m_button);
        if (auto* box = qobject_cast<QCheckBox*>(m_button))
            box->setCheckState(m_check == BST_CHECKED         ? Qt::Checked
                               : m_check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                              : Qt::Unchecked);
        else if (m_button->isCheckable() || qobject_cast<QRadioButton*>(m_button))
        {
            m_button->setCheckable(true);
            m_button->setChecked(m_check != BST_UNCHECKED);
        }
    }

    void SetButtonText(const QString& text)
    {
        if (m_group)
        {
            m_group->setTitle(text);
            return;
        }
        if (!m_button)
            return;
        m_button->setText(text);
        // The dialog handles mnemonics, as on the original platform; the underline stays.
        m_button->setShortcut(QKeySequence());
    }

    void SetDefaultLook(bool isDefault)
    {
        if (auto* push = qobject_cast<QPushButton*>(m_button))
            push->setDefault(isDefault);
    }

    bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        switch (message)
        {
        case BM_GETCHECK:
            result = static_cast<LRESULT>(m_check);
            return true;
        case BM_SETCHECK:
            SetCheck(wParam);
            result = 0;
            return true;
        case BM_GETSTATE:
            result = static_cast<LRESULT>(m_check | (m_button && m_button->isDown() ? BST_PUSHED : 0) |
                                          (::GetFocus() == Hwnd() ? BST_FOCUS : 0));
            return true;
        case BM_SETSTATE:
            if (m_button)
                m_button->setDown(wParam != 0);
            result = 0;
            return true;
        case BM_SETSTYLE: {
            const UINT type = static_cast<UINT>(wParam) & BS_TYPEMASK;
            // Only the default look changes at run time.
            if (IsPush() && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON))
            {
                m_type = type;
                const DWORD style = (Style() & ~static_cast<DWORD>(BS_TYPEMASK)) | type;
                ::SetWindowLong(Hwnd(), GWL_STYLE, static_cast<LONG>(style));
                SetDefaultLook(type == BS_DEFPUSHBUTTON);
            }
            result = 0;
            return true;
        }
        case BM_CLICK:
            if (m_button && ::IsWindowEnabled(Hwnd()))
                m_button->click();
            result = 0;
            return true;
        case BM_SETIMAGE: {
            const LPARAM old = m_image;
            m_image = lParam;
            result = old;
            return true;
        }
        case BM_GETIMAGE:
            result = m_image;
            return true;
        case WM_SETTEXT:
            result = ::DefWindowProc(Hwnd(), message, wParam, lParam);
            SetButtonText(ToQString(reinterpret_cast<LPCSTR>(lParam)));
            return true;
        case WM_LBUTTONDBLCLK:
            if (IsRadio() || (Style() & BS_NOTIFY) || m_type == BS_OWNERDRAW)
                Command(BN_DOUBLECLICKED);
            return false;
        default:
            return false;
        }
    }

    LRESULT DialogCode(WPARAM) const override
    {
        if (IsGroup())
            return DLGC_STATIC;
        if (IsRadio())
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (IsCheck())
            return DLGC_BUTTON;
        return DLGC_BUTTON | (m_type == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    }

    void FocusChanged(bool gained) override
    {
        if (Style() & BS_NOTIFY)
            Command(gained ? BN_SETFOCUS : BN_KILLFOCUS);
    }

    bool PassesKey(UINT vk) const override { return vk != VK_TAB && vk != VK_RETURN && vk != VK_ESCAPE; }

private:
    UINT m_type;
    WPARAM m_check = BST_UNCHECKED;
    LPARAM m_image = 0;
    QAbstractButton* m_button = nullptr;
    QGroupBox* m_group = nullptr;
};

std::unique_ptr<ControlState> MakeButton(HWND hwnd, const CREATESTRUCT& cs)
{
    return std::make_unique<ButtonState>(hwnd, cs);
}
} // namespace

void RegisterButtonClass()
{
    RegisterControlClass(WC_BUTTON, MakeButton);
}
} // namespace korvo::ui
