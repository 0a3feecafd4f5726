// What the OPC server's tests share: the small project of the communication tests as the
// environment the handler of process variables reads (loaded, run mode on or off, its variables
// by name and in sorted order), a sink that keeps every stream it is given, and a client on the
// test's thread of a handler started there (each server object lives on its own worker).
#pragma once

#include "korvo/comm/opc/OpcSHandler.h"
#include "korvo/comm/opc/OpcServerEnvironment.h"
#include "tests/korvo/comm/BlockVariables.h"
#include "tests/korvo/comm/CommTestProject.h"
#include "tests/platform/com/ComTestSupport.h"
#include "tests/support/EnglishLanguage.h"

#include "platform/base/GlobalMemory.h"
#include "platform/com/Activation.h"
#include "platform/com/DataObject.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/WideText.h"
#include "platform/com/opc/OpcErrors.h"
#include "platform/com/opc/OpcIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace korvo::test
{
class OpcTestProject : public CommTestProject, public OpcServerEnvironment
{
public:
    BOOL IsProjectLoaded() override { return m_loaded.load(); }
    BOOL IsRunning() override { return m_running.load(); }
    CPMaker* FindVariable(const char* name) override { return CommTestProject::FindVariable(name); }
    BOOL ListVariableNames(std::vector<CString>& names) override
    {
        names.clear();
        if (!m_loaded)
            return FALSE;
        ListBlockVariableNames(*m_block, names);
        return TRUE;
    }
    CMutex& GetVariableListMutex() override { return m_mutex; }

    std::atomic<bool> m_loaded{true};
    std::atomic<bool> m_running{false};
    CMutex m_mutex;

private:
    // Last, so that the project is whole while it is installed.
    CSeam<OpcServerEnvironment>::CScoped m_installed{this};
};

// One stream as the sink got it.
struct OpcStream
{
    UINT format = 0;
    FORMATETC etc{};
    DWORD tymed = 0;
    std::vector<BYTE> bytes;
};

class OpcRecordingSink final : public korvo::com::test::TestObject<IAdviseSink>
{
public:
    void OnDataChange(FORMATETC* format, STGMEDIUM* medium) override
    {
        OpcStream stream;
        stream.etc = *format;
        stream.format = format->cfFormat;
        stream.tymed = medium->tymed;
        if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal)
        {
            const auto* data = static_cast<const BYTE*>(GlobalLock(medium->hGlobal));
            stream.bytes.assign(data, data + GlobalSize(medium->hGlobal));
            GlobalUnlock(medium->hGlobal);
        }
        std::lock_guard lock(m_mutex);
        m_streams.push_back(std::move(stream));
    }
    void OnViewChange(DWORD, LONG) override {}
    void OnRename(IMoniker*) override {}
    void OnSave() override {}
    void OnClose() override {}

    std::vector<OpcStream> Streams()
    {
        std::lock_guard lock(m_mutex);
        return m_streams;
    }
    std::vector<OpcStream> Take()
    {
        std::lock_guard lock(m_mutex);
        std::vector<OpcStream> taken;
        taken.swap(m_streams);
        return taken;
    }
    std::size_t Count()
    {
        std::lock_guard lock(m_mutex);
        return m_streams.size();
    }

private:
    std::mutex m_mutex;
    std::vector<OpcStream> m_streams;
};

inline DWORD ReadDword(const std::vector<BYTE>& bytes, std::size_t offset)
{
    DWORD value = 0;
    if (offset + 4 <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

inline std::u16string Wide(const char* text)
{
    return text ? Utf8ToUtf16(text) : std::u16string();
}

// A handler of process variables started on the test's thread over a project of three
// variables (Level long 0..100 writable, Flow float 0..50, Name text read-only), and clients of
// its server made through the component layer.
class OpcServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadEnglishLanguageLibrary();
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        m_level = m_project.Add("Level", kValueLong);
        m_level->MinEngineer = LongOrFloat::FromLong(0);
        m_level->MaxEngineer = LongOrFloat::FromLong(100);
        m_flow = m_project.Add("Flow", kValueFloat);
        m_flow->MinEngineer = LongOrFloat::FromFloat(0.0f);
        m_flow->MaxEngineer = LongOrFloat::FromFloat(50.0f);
        m_name = m_project.Add("Name", kValueText);
        m_name->Flags.Readonly = 1;
        m_handler = std::make_unique<COpcSHandler>();
        ASSERT_EQ(m_handler->StartServer(), S_OK);
    }
    void TearDown() override
    {
        for (IUnknown* held : m_held)
            held->Release();
        m_held.clear();
        m_handler->StopServer();
        m_handler.reset();
        CoUninitialize();
    }

    // A new server object (a client connection) through the component layer.
    IOPCServer* Connect(DWORD context = CLSCTX_LOCAL_SERVER)
    {
        IOPCServer* server = nullptr;
        EXPECT_EQ(CoCreateInstance(COpcSHandler::kClassId, nullptr, context, IID_IOPCServer,
                                   reinterpret_cast<void**>(&server)),
                  S_OK);
        return server;
    }
    template <typename T> T* Hold(T* object)
    {
        if (object)
            m_held.push_back(object);
        return object;
    }
    template <typename T> T* As(IUnknown* object, REFIID iid)
    {
        T* result = nullptr;
        EXPECT_EQ(object->QueryInterface(iid, reinterpret_cast<void**>(&result)), S_OK);
        return Hold(result);
    }
    IOPCItemMgt* AddGroup(IOPCServer* server, const char* name, BOOL active = TRUE, DWORD rate = 50,
                          OPCHANDLE* serverHandle = nullptr, OPCHANDLE clientHandle = 77)
    {
        OPCHANDLE handle = 0;
        DWORD revised = 0;
        IUnknown* group = nullptr;
        const std::u16string wide = Wide(name);
        EXPECT_EQ(server->AddGroup(name ? wide.c_str() : nullptr, active, rate, clientHandle, nullptr,
                                   nullptr, 0, &handle, &revised, IID_IOPCItemMgt, &group),
                  S_OK);
        if (serverHandle)
            *serverHandle = handle;
        return Hold(static_cast<IOPCItemMgt*>(static_cast<void*>(group)));
    }
    // Adds items by name (client handles 1, 2, ...); their server handles and errors.
    HRESULT AddItems(IOPCItemMgt* group, const std::vector<const char*>& names,
                     std::vector<OPCHANDLE>& handles, std::vector<HRESULT>* errors = nullptr,
                     VARTYPE requested = VT_EMPTY, std::vector<OPCITEMRESULT>* results = nullptr)
    {
        std::vector<std::u16string> ids;
        for (const char* name : names)
            ids.push_back(Wide(name));
        std::vector<OPCITEMDEF> definitions(names.size());
        for (std::size_t i = 0; i < names.size(); ++i)
        {
            definitions[i].szAccessPath = nullptr;
            definitions[i].szItemID = names[i] ? ids[i].data() : nullptr;
            definitions[i].bActive = TRUE;
            definitions[i].hClient = static_cast<OPCHANDLE>(i + 1);
            definitions[i].vtRequestedDataType = requested;
        }
        OPCITEMRESULT* made = nullptr;
        HRESULT* made_errors = nullptr;
        const HRESULT result =
            group->AddItems(static_cast<DWORD>(names.size()), definitions.data(), &made, &made_errors);
        handles.clear();
        if (errors)
            errors->clear();
        if (results)
            results->clear();
        if (made)
        {
            for (std::size_t i = 0; i < names.size(); ++i)
            {
                handles.push_back(made[i].hServer);
                if (errors)
                    errors->push_back(made_errors[i]);
                if (results)
                    results->push_back(made[i]);
            }
        }
        CoTaskMemFree(made);
        CoTaskMemFree(made_errors);
        return result;
    }
    // Moves the program's clock by one period of the workers and waits (serving the calls of
    // the streams) until every live worker has run its phases once more.
    void Tick(int periods = 1)
    {
        for (int i = 0; i < periods; ++i)
        {
            std::vector<std::pair<std::shared_ptr<ServerObjectRecord>, unsigned>> runs;
            for (const auto& record : m_handler->GetServerObjectRecords())
            {
                if (record->state == ServerObjectRecord::kAlive)
                    runs.emplace_back(record, record->phaseRuns.load());
            }
            m_project.Advance(COPCServerObject_kTick());
            ASSERT_TRUE(korvo::com::test::WaitUntil([&] {
                for (const auto& [record, before] : runs)
                {
                    if (record->phaseRuns.load() == before && record->state == ServerObjectRecord::kAlive)
                        return false;
                }
                return true;
            }));
        }
    }
    static DWORD COPCServerObject_kTick() { return 50; }

    void RunMode(bool on)
    {
        m_project.m_running = on;
        if (on)
            m_handler->BindItems();
        else
        {
            m_handler->UnbindItems();
            m_handler->ProcessWrites();
        }
    }

    OpcTestProject m_project;
    CPMaker* m_level = nullptr;
    CPMaker* m_flow = nullptr;
    CPMaker* m_name = nullptr;
    std::unique_ptr<COpcSHandler> m_handler;
    std::vector<IUnknown*> m_held;
};
} // namespace korvo::test
