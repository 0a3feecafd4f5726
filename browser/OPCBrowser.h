// The root of the browse tree and the one class clients create: the network's containers,
// then this computer.
#pragma once

#include "browser/BrowseObject.h"

namespace korvo::browser
{
class COPCBrowser final : public CBrowseObject
{
public:
    // A new root with a count of 0, or null when it cannot be allocated.
    static COPCBrowser* Create();

    HRESULT EnumChildren() override;

private:
    COPCBrowser();
};
} // namespace korvo::browser
