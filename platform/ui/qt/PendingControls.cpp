// Temporary.
#include "platform/ui/qt/ControlHost.h"
namespace korvo::ui
{
// Gives these control classes' registration functions empty bodies, and UpDownBuddyKey answers
// false for every key.
void RegisterListViewClass() {}
void RegisterTreeViewClass() {}
void RegisterTabControlClass() {}
void RegisterUpDownClass() {}
void RegisterProgressClass() {}
void RegisterTrackbarClass() {}
void RegisterScrollBarClass() {}
bool UpDownBuddyKey(HWND, UINT) { return false; }
}
