// Number texts for display, the plain-text clipboard copy and the message pump.
#include "korvo/util/SharedUtilities.h"

#include "korvo/util/LocaleFormats.h"

#include "platform/base/GlobalMemory.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/MessageLoop.h"

#include <cstring>

void DoubleToString(double value, CString& text)
{
    // The process's numeric locale is "C" for good, so the point is always "." here.
    text.Format("%lg", value);
    LocalizeDecimalSeparator(text);
}

void FloatToString(float value, CString& text)
{
    DoubleToString(static_cast<double>(value), text);
}

void CopyTextToClipboard(HWND owner, const char* text)
{
    if (!text)
        return;
    const std::size_t length = std::strlen(text);
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, length + 1);
    if (!block)
        return;
    if (void* data = ::GlobalLock(block))
    {
        // The terminating zero comes from the zeroed block.
        std::memcpy(data, text, length);
        ::GlobalUnlock(block);
    }
    else
    {
        ::GlobalFree(block);
        return;
    }
    if (!::OpenClipboard(owner))
    {
        ::GlobalFree(block);
        return;
    }
    ::EmptyClipboard();
    if (!::SetClipboardData(CF_TEXT, block))
        ::GlobalFree(block);
    ::CloseClipboard();
}

void PumpWaitingMessages()
{
    // Called once a pass of long loops: a look at the system's sources at every pass would
    // cost more than many a pass's own work.
    AfxPumpWaitingMessagesInLoop();
}
