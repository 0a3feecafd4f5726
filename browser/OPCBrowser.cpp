#include "browser/OPCBrowser.h"

#include <new>

namespace korvo::browser
{
COPCBrowser* COPCBrowser::Create()
{
    return new (std::nothrow) COPCBrowser;
}

COPCBrowser::COPCBrowser() : CBrowseObject(BOT_NOTYPE, BOST_NOTYPE) {}
} // namespace korvo::browser
