// Test objects of the component-layer tests and the test server: a reference-counted base
// with QueryInterface over its interfaces, and the classes and names the programs share.
#pragma once

#include "platform/com/ClassFactory.h"
#include "platform/com/ConnectionPoints.h"
#include "platform/com/DataObject.h"
#include "platform/com/Enumerators.h"
#include "platform/com/Persist.h"
#include "platform/com/opc/OpcDa.h"

#include <atomic>
#include <type_traits>

namespace korvo::com::test
{
// The test server program's class (tests/platform/com/server).
inline constexpr CLSID CLSID_ComTestServer{
    0x2C1E5A70, 0x6B3D, 0x4E52, {0x9A, 0x41, 0x5F, 0x0C, 0x7E, 0x13, 0xD2, 0x66}};
inline constexpr char kTestServerProgId[] = "Korvo.ComTest.1";
// The format both sides register by name.
inline constexpr char kTestFormatName[] = "Korvo test stream";

// Objects of the test classes alive in the process.
inline std::atomic<int>& LiveTestObjects()
{
    static std::atomic<int> live{0};
    return live;
}

// The identifier of an interface type, for the test objects' QueryInterface.
template <typename I> const IID& IidOf();
#define KORVO_TEST_IID(Interface)                                                                            \
    template <> inline const IID& IidOf<Interface>()                                                         \
    {                                                                                                        \
        return IID_##Interface;                                                                              \
    }
KORVO_TEST_IID(IClassFactory)
KORVO_TEST_IID(IPersistFile)
KORVO_TEST_IID(IDataObject)
KORVO_TEST_IID(IAdviseSink)
KORVO_TEST_IID(IEnumString)
KORVO_TEST_IID(IEnumUnknown)
KORVO_TEST_IID(IEnumGUID)
KORVO_TEST_IID(IConnectionPointContainer)
KORVO_TEST_IID(IConnectionPoint)
KORVO_TEST_IID(IOPCServer)
KORVO_TEST_IID(IOPCBrowseServerAddressSpace)
KORVO_TEST_IID(IOPCGroupStateMgt)
KORVO_TEST_IID(IOPCPublicGroupStateMgt)
KORVO_TEST_IID(IOPCItemMgt)
KORVO_TEST_IID(IOPCSyncIO)
KORVO_TEST_IID(IOPCAsyncIO)
KORVO_TEST_IID(IOPCAsyncIO2)
KORVO_TEST_IID(IOPCDataCallback)
KORVO_TEST_IID(IEnumOPCItemAttributes)
#undef KORVO_TEST_IID

// Reference counting and QueryInterface over a list of interfaces, for test objects.
template <typename... Interfaces> class TestObject : public Interfaces...
{
public:
    TestObject() { ++LiveTestObjects(); }
    virtual ~TestObject() { --LiveTestObjects(); }
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown)
            *object = static_cast<IUnknown*>(static_cast<FirstOf<Interfaces...>*>(this));
        else
            Find<Interfaces...>(iid, object);
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        const ULONG left = --m_references;
        if (!left)
            delete this;
        return left;
    }
    ULONG References() const { return m_references.load(); }
    IUnknown* Unknown() { return static_cast<FirstOf<Interfaces...>*>(this); }

private:
    template <typename F, typename...> struct FirstType
    {
        using Type = F;
    };
    template <typename... T> using FirstOf = typename FirstType<T...>::Type;

    template <typename I, typename... Rest> void Find(REFIID iid, void** object)
    {
        if (iid == IidOf<I>() || (std::is_base_of_v<IPersist, I> && iid == IID_IPersist))
        {
            *object = static_cast<I*>(this);
            return;
        }
        if constexpr (sizeof...(Rest) > 0)
            Find<Rest...>(iid, object);
    }
    std::atomic<ULONG> m_references{1};
};

} // namespace korvo::com::test
