// Connection points: an object offers outgoing interfaces, each through a connection point
// where clients advise their sinks and get a cookie back.
#pragma once

#include "platform/com/ComTypes.h"

// Declares the connection point interfaces through which an object calls back to its clients. A
// client asks the IConnectionPointContainer for the point of one outgoing interface, passes its
// sink to Advise and keeps the cookie, which it hands to Unadvise to end the connection. The two
// enumerators walk the points of a container and the connections of a point.
inline constexpr IID IID_IConnectionPointContainer{
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IEnumConnectionPoints{
    0xB196B285, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint{
    0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IEnumConnections{
    0xB196B287, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

// Declared ahead because the enumerators and the point name these types before they are defined.
class IConnectionPoint;
class IConnectionPointContainer;

// One live connection as IEnumConnections yields it: the cookie is the value that Unadvise takes
// for this sink.
struct CONNECTDATA
{
    IUnknown* pUnk;
    DWORD dwCookie;
};
using LPCONNECTDATA = CONNECTDATA*;

class IEnumConnections : public IUnknown
{
public:
    virtual HRESULT Next(ULONG count, CONNECTDATA* elements, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnections** enumerator) = 0;

protected:
    // Protected and not virtual: deleting through an interface pointer does not compile, so
    // objects end through Release.
    ~IEnumConnections() = default;
};

class IEnumConnectionPoints : public IUnknown
{
public:
    virtual HRESULT Next(ULONG count, IConnectionPoint** elements, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnectionPoints** enumerator) = 0;

protected:
    ~IEnumConnectionPoints() = default;
};

class IConnectionPoint : public IUnknown
{
public:
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;
    virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;

protected:
    ~IConnectionPoint() = default;
};
using LPCONNECTIONPOINT = IConnectionPoint*;

class IConnectionPointContainer : public IUnknown
{
public:
    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
    virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};
using LPCONNECTIONPOINTCONTAINER = IConnectionPointContainer*;
