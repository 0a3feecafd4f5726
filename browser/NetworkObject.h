// The network levels of the browse tree: network containers and computers.
#pragma once

#include "browser/BrowseObject.h"
#include "platform/base/NetworkResources.h"

namespace korvo::browser
{
// The network is the platform's one provider; the browser names its pieces as its own.
using korvo::network::EnumerateNetwork;
using korvo::network::GetNetworkResourceInformation;
using korvo::network::LastNamePart;
using korvo::network::LocalComputerName;
using korvo::network::NetResource;

class CNetworkObject : public CBrowseObject
{
public:
    // A new container with a copy of resource and the given parent (none for null).
    static CNetworkObject* Create(const NetResource& resource, CBrowseObject* parent);

    HRESULT GetName(BSTR* name) override;
    HRESULT EnumChildren() override;
    const NetResource& Resource() const { return m_resource; }

protected:
    CNetworkObject(BROWSEOBJECTTYPE type, const NetResource& resource);

    NetResource m_resource;
};

class CComputerObject final : public CNetworkObject
{
public:
    // A computer: local (flag bit 0) when its name is this computer's, compared exactly.
    static CComputerObject* Create(const NetResource& resource, CBrowseObject* parent);

    // The four server categories, in their fixed order.
    HRESULT EnumChildren() override;
    HRESULT GetProperty(LONG index, BSTR* name, BSTR* description, VARIANT* value) override;

private:
    explicit CComputerObject(const NetResource& resource);
};
} // namespace korvo::browser
