// The server as a COM class: its registration, its names, calls by name and
// number, aggregation, when it may be unloaded, and that only editors of the
// same user are ever reached.
#include "ServerFixture.h"

#include "platform/com/ComRuntime.h"
#include "platform/errors/WinError.h"
#include "platform/ipc/WindowEndpoints.h"
#include "platform/ipc/WindowWire.h"
#include "platform/process/DynamicLibrary.h"
#include "platform/settings/RegistryStore.h"
#include "platform/settings/WinReg.h"
#include "platform/text/CodePage.h"
#include "platform/window/WinMessages.h"
#include "support/MessageBoxScript.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace servertest;
using namespace quibel_platform;

namespace {

// Every key the server writes lies under the current user's classes key.
const CString kClasses = "Software\\Classes\\";
const CString kClassKey = kClasses + "CLSID\\{76F91443-E5E1-4578-9DCB-638D09C5CD03}";
const CString kTypeLibKey = kClasses + "TypeLib\\{BEC9E99F-67F5-4F33-97D5-A5D927DC66FF}";
const CString kInterfaceKey = kClasses + "Interface\\{6D5A59F5-C140-4792-9620-101D10246A58}";

// An unreadable value reads as "<missing>", which no expected text equals.
CString ReadText(const CString& key, const char* name = "")
{
    RegistryValue value;
    if (CRegistryStore::QueryValue(key, name, value) != ERROR_SUCCESS)
        return "<missing>";
    return value.data;
}

// Every key and value the registration writes.
void ExpectRegistered(const CString& library)
{
    // Both program identifiers name the class. The version-independent one also points to the
    // versioned one through CurVer, and the class key points back through ProgID and
    // VersionIndependentProgID.
    EXPECT_EQ(ReadText(kClasses + "QuibelServer.API.1"), "API Class");
    EXPECT_EQ(
        ReadText(kClasses + "QuibelServer.API.1\\CLSID"), "{76F91443-E5E1-4578-9DCB-638D09C5CD03}");
    EXPECT_EQ(ReadText(kClasses + "QuibelServer.API"), "API Class");
    EXPECT_EQ(
        ReadText(kClasses + "QuibelServer.API\\CLSID"), "{76F91443-E5E1-4578-9DCB-638D09C5CD03}");
    EXPECT_EQ(ReadText(kClasses + "QuibelServer.API\\CurVer"), "QuibelServer.API.1");
    EXPECT_EQ(ReadText(kClassKey), "API Class");
    EXPECT_EQ(ReadText(kClassKey + "\\ProgID"), "QuibelServer.API.1");
    EXPECT_EQ(ReadText(kClassKey + "\\VersionIndependentProgID"), "QuibelServer.API");
    EXPECT_TRUE(CRegistryStore::KeyExists(kClassKey + "\\Programmable"));
    // Both the in-process server entry and the type library's win32 entry must give the exact
    // library path.
    EXPECT_EQ(ReadText(kClassKey + "\\InprocServer32"), library);
    EXPECT_EQ(ReadText(kClassKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(ReadText(kClassKey + "\\TypeLib"), "{BEC9E99F-67F5-4F33-97D5-A5D927DC66FF}");
    EXPECT_EQ(ReadText(kTypeLibKey + "\\1.0"), "QUIBELSERVERLib");
    EXPECT_EQ(ReadText(kTypeLibKey + "\\1.0\\0\\win32"), library);
    EXPECT_EQ(ReadText(kInterfaceKey), "IAPI");
    EXPECT_EQ(ReadText(kInterfaceKey + "\\TypeLib", "Version"), "1.0");
}

void ExpectUnregistered()
{
    // Each key the registration owns is checked on its own, so a failure names the key that is
    // left.
    for (const CString& key : {kClasses + "QuibelServer.API.1", kClasses + "QuibelServer.API",
             kClassKey, kTypeLibKey, kInterfaceKey})
        EXPECT_FALSE(CRegistryStore::KeyExists(key)) << key;
    // The shared class key stays, with every other class in it.
    EXPECT_TRUE(CRegistryStore::KeyExists(kClasses + "CLSID"));
}

class ComServerTest : public ::testing::Test
{
protected:
    CScopedRuntimeFolder m_runtime;
    CScopedConfigHome m_home;
};

TEST_F(ComServerTest, RegistrationWritesTheClassAndItsNamesAndRemovesThemAgain)
{
    // An unrelated class registered beforehand must survive unregistering, which shows that only
    // the server's own keys are deleted.
    const CString otherClass = kClasses + "CLSID\\{00000000-0000-0000-0000-0000000000AB}";
    ASSERT_EQ(CRegistryStore::CreateKey(otherClass, nullptr), ERROR_SUCCESS);
    // Constructing CServerInstall already registers the server, as the check that follows shows.
    CServerInstall install;
    ExpectRegistered(install.LibraryPath());

    auto unregisterServer = install.Export<DllRegisterServerFunction>("DllUnregisterServer");
    auto dllInstall = install.Export<DllInstallFunction>("DllInstall");
    ASSERT_NE(unregisterServer, nullptr);
    ASSERT_NE(dllInstall, nullptr);
    EXPECT_EQ(unregisterServer(), S_OK);
    ExpectUnregistered();
    EXPECT_TRUE(CRegistryStore::KeyExists(otherClass));

    // For the current user only, and as many would ask for the machine:
    // the classes of this registry are the user's own, so both write them.
    for (const char16_t* commandLine : {u"user", u"USER", u"users", u""}) {
        // Whatever the command line, DllInstall with TRUE registers and with FALSE unregisters,
        // each time leaving either the full set of keys or none of them.
        EXPECT_EQ(dllInstall(TRUE, commandLine), S_OK);
        ExpectRegistered(install.LibraryPath());
        EXPECT_EQ(dllInstall(FALSE, commandLine), S_OK);
        ExpectUnregistered();
    }
}

TEST_F(ComServerTest, AFailedRegistrationLeavesNoKeyBehind)
{
    CServerInstall install;
    auto registerServer = install.Export<DllRegisterServerFunction>("DllRegisterServer");
    auto unregisterServer = install.Export<DllRegisterServerFunction>("DllUnregisterServer");
    auto dllInstall = install.Export<DllInstallFunction>("DllInstall");
    // Unregistering first makes the snapshot one without the server's keys.
    ASSERT_EQ(unregisterServer(), S_OK);
    const std::string before = testenv::ReadFileBytes(CRegistryStore::GetFilePath());

    // The disk refuses one value in the middle of the class's keys.
    RegistryWriteFailureHook previous = SetRegistryWriteFailureHook(
        [](const CString&, const CString& name) { return name == "ThreadingModel"; });
    // The refused ThreadingModel write makes DllRegisterServer return the disk-full error and undo
    // what it wrote, so the file equals the snapshot byte for byte.
    EXPECT_EQ(registerServer(), HRESULT_FROM_WIN32(ERROR_DISK_FULL));
    EXPECT_EQ(testenv::ReadFileBytes(CRegistryStore::GetFilePath()), before);
    // DllInstall passes on the same error.
    EXPECT_EQ(dllInstall(TRUE, u"user"), HRESULT_FROM_WIN32(ERROR_DISK_FULL));
    SetRegistryWriteFailureHook(previous);
    ExpectUnregistered();
}

TEST_F(ComServerTest, ALibraryWhosePathIsTooLongToReadIsNotRegisteredUnderAnotherPath)
{
    std::string folder = testenv::MakeTempFolder("deep");
    // Three levels of 100 characters each make the path longer than 300 characters, even before
    // the temporary folder is counted.
    for (int level = 0; level < 3; ++level)
        folder += "/" + std::string(100, 'd');
    const std::string library = folder + "/QuibelServer.so";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(QUIBEL_SERVER_MODULE, library);
    // Loaded directly rather than through CServerInstall, so DllRegisterServer runs from the long
    // path.
    HMODULE module = LoadLibraryA(FromFileSystemPath(library));
    ASSERT_NE(module, nullptr);
    auto registerServer
        = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(module, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    EXPECT_TRUE(FAILED(registerServer()));
    EXPECT_FALSE(CRegistryStore::KeyExists(kClassKey));
    FreeLibrary(module);
}

TEST_F(ComServerTest, TheClassIsFoundByItsNamesAndItsCurrentVersion)
{
    CServerInstall install;
    CLSID clsid {};
    // The lowercase name resolves too, because program identifiers are matched without regard to
    // case.
    for (const char16_t* name : {u"QuibelServer.API", u"QuibelServer.API.1", u"quibelserver.api"}) {
        ASSERT_EQ(CLSIDFromProgID(name, &clsid), S_OK);
        EXPECT_EQ(clsid, CLSID_API);
    }
    LPOLESTR progId = nullptr;
    // The class maps back to the versioned identifier, whose string the caller frees with
    // CoTaskMemFree.
    ASSERT_EQ(ProgIDFromCLSID(CLSID_API, &progId), S_OK);
    EXPECT_EQ(std::u16string_view(progId), u"QuibelServer.API.1");
    CoTaskMemFree(progId);

    // Without a class of its own the version-independent name stands for
    // its current version.
    ASSERT_EQ(
        CRegistryStore::DeleteKey(kClasses + "QuibelServer.API\\CLSID", FALSE), ERROR_SUCCESS);
    // Cleared first, so the check shows that the lookup filled the value in through CurVer.
    clsid = GUID_NULL;
    ASSERT_EQ(CLSIDFromProgID(u"QuibelServer.API", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_API);
}

// Calls an IDispatch method with its arguments in declaration order.
HRESULT CallByNumber(IDispatch* object, DISPID id, std::vector<CComVariant> arguments)
{
    // IDispatch::Invoke takes its arguments last-first, so the vector is reversed. With no named
    // arguments, the call is purely positional.
    std::vector<CComVariant> block(arguments.rbegin(), arguments.rend());
    DISPPARAMS parameters {block.data(), nullptr, static_cast<UINT>(block.size()), 0};
    CComVariant result;
    UINT argumentError = 0;
    return object->Invoke(
        id, IID_NULL, 0, DISPATCH_METHOD, &parameters, &result, nullptr, &argumentError);
}

TEST_F(ComServerTest, ScriptsCallTheMethodsByNameAndNumber)
{
    CServerInstall install;
    CTestEditor editor("Quibel");
    CComPtr<IDispatch> object;
    ASSERT_EQ(CoCreateInstance(CLSID_API, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                  reinterpret_cast<void**>(&object)),
        S_OK);
    // Preset to a nonzero value so the check shows that the call wrote zero: the object offers no
    // type information.
    UINT count = 9;
    EXPECT_EQ(object->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);

    DISPID add = 0;
    DISPID save = 0;
    // Names are matched without regard to case: "addobject" finds AddObject, with number 1.
    LPOLESTR addName[] = {const_cast<LPOLESTR>(u"addobject")};
    LPOLESTR saveName[] = {const_cast<LPOLESTR>(u"SaveObject")};
    LPOLESTR otherName[] = {const_cast<LPOLESTR>(u"RemoveObject")};
    ASSERT_EQ(object->GetIDsOfNames(IID_NULL, addName, 1, 0, &add), S_OK);
    ASSERT_EQ(object->GetIDsOfNames(IID_NULL, saveName, 1, 0, &save), S_OK);
    EXPECT_EQ(add, 1);
    EXPECT_EQ(save, 2);
    DISPID other = 0;
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, otherName, 1, 0, &other), DISP_E_UNKNOWNNAME);

    // Refused calls send nothing.
    EXPECT_EQ(CallByNumber(object, add, {CComVariant(u"t")}), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(CallByNumber(object, 3, {}), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(CallByNumber(object, add, {CComVariant(u"t"), CComVariant(u"u")}), S_OK);
    // A number given for a text arrives as its digits.
    EXPECT_EQ(
        CallByNumber(object, save, {CComVariant(u"t"), CComVariant(u"u"), CComVariant(LONG(5))}),
        S_OK);
    std::vector<ReceivedRequest> requests = editor.WaitForRequests(2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].code, 1u);
    // Code 1 adds a page and code 2 saves one. The body is the property list
    // "TITLE|t,URL|u,OPTION|" of 21 bytes plus the counted zero byte, 22 in all, or 23 with the
    // option "5".
    EXPECT_EQ(requests[0].bytes, std::string("TITLE|t,URL|u,OPTION|\0", 22));
    EXPECT_EQ(requests[1].code, 2u);
    EXPECT_EQ(requests[1].bytes, std::string("TITLE|t,URL|u,OPTION|5\0", 23));
}

// An object that aggregates the server's object, counting its references.
class COuter : public IUnknown
{
public:
    // Answers IUnknown with itself and hands every other interface to the inner object, so that
    // the aggregate has one identity.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualIID(iid, IID_IUnknown)) {
            *object = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return inner ? inner->QueryInterface(iid, object) : E_NOINTERFACE;
    }
    // The counts are only tracked, never acted on: the object lives on the stack, and Release
    // never frees it.
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }

    IUnknown* inner = nullptr;
    // Starts at 1 for the test's own reference.
    ULONG references = 1;
};

TEST_F(ComServerTest, AnAggregatedObjectAnswersForItsOuterObject)
{
    CServerInstall install;
    auto canUnloadNow = install.Export<DllCanUnloadNowFunction>("DllCanUnloadNow");
    COuter outer;
    // Only the inner IUnknown may be asked for when aggregating.
    IAPI* api = nullptr;
    // Under aggregation the creator may ask only for IUnknown. Asking for IAPI fails with
    // CLASS_E_NOAGGREGATION, and the out pointer is left null.
    EXPECT_EQ(CoCreateInstance(CLSID_API, &outer, CLSCTX_INPROC_SERVER, IID_IAPI,
                  reinterpret_cast<void**>(&api)),
        CLASS_E_NOAGGREGATION);
    EXPECT_EQ(api, nullptr);
    ASSERT_EQ(CoCreateInstance(CLSID_API, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                  reinterpret_cast<void**>(&outer.inner)),
        S_OK);
    // Creating the inner object leaves the outer count at 1.
    EXPECT_EQ(outer.references, 1u);

    // The inner object's interfaces count on the outer object and give its
    // identity.
    ASSERT_EQ(outer.QueryInterface(IID_IAPI, reinterpret_cast<void**>(&api)), S_OK);
    // The IAPI handed out belongs to the inner object, yet its reference lands on the outer count,
    // so 1 becomes 2.
    EXPECT_EQ(outer.references, 2u);
    IUnknown* identity = nullptr;
    ASSERT_EQ(api->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    // Asking the inner object's IAPI for IUnknown gives the outer object, so both objects share
    // one identity.
    EXPECT_EQ(identity, &outer);
    identity->Release();
    DISPID id = 0;
    LPOLESTR name[] = {const_cast<LPOLESTR>(u"SaveObject")};
    EXPECT_EQ(api->GetIDsOfNames(IID_NULL, name, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 2);
    api->Release();
    // Releasing api also goes to the outer count, which drops back to 1.
    EXPECT_EQ(outer.references, 1u);

    // The inner object keeps the library loaded until its own IUnknown is released.
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    outer.inner->Release();
    outer.inner = nullptr;
    EXPECT_EQ(canUnloadNow(), S_OK);
}

TEST_F(ComServerTest, TheLibraryMayGoOnlyOnceNothingOfItIsHeld)
{
    CServerInstall install;
    auto canUnloadNow = install.Export<DllCanUnloadNowFunction>("DllCanUnloadNow");
    ASSERT_NE(canUnloadNow, nullptr);
    // Nothing has been created yet, so the library may go.
    EXPECT_EQ(canUnloadNow(), S_OK);

    IAPI* api = install.CreateApi();
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    api->Release();
    EXPECT_EQ(canUnloadNow(), S_OK);

    CComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(CLSID_API, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                  reinterpret_cast<void**>(&factory)),
        S_OK);
    // A class factory that is still held counts as use of the library.
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    // The lock outlives the factory: after the release the library still may not go. Only a second
    // factory that removes the lock with LockServer(FALSE) frees it.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory.Release();
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    ASSERT_EQ(CoGetClassObject(CLSID_API, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                  reinterpret_cast<void**>(&factory)),
        S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory.Release();
    EXPECT_EQ(canUnloadNow(), S_OK);

    // Another class, or a factory of another interface, is not served.
    auto getClassObject = install.Export<DllGetClassObjectFunction>("DllGetClassObject");
    void* object = nullptr;
    // A class other than the server's is refused outright. The right class with any interface but
    // IClassFactory gives E_NOINTERFACE. In both cases object stays null and nothing is left held.
    EXPECT_EQ(getClassObject(IID_IAPI, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(getClassObject(CLSID_API, IID_IAPI, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(canUnloadNow(), S_OK);
}

// In a forked child: another user for the peer credentials of sockets,
// while the files stay reachable (the file-system user stays root).
void BecomeNobodyKeepingFiles()
{
    // The real and effective user change while the saved one stays 0, which lets setfsuid(0)
    // switch only the file-system user back. Each failing step ends the child with its own exit
    // code.
    if (setresuid(65534, 65534, 0) != 0)
        _exit(10);
    setfsuid(0);
}

TEST_F(ComServerTest, AnEditorOfAnotherUserIsNeverReached)
{
    // Changing the user needs root, so other runs skip the test.
    if (getuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    CServerInstall install;
    // The requests pipe carries one byte for each request the child receives; the ready pipe tells
    // the parent that the socket is listening.
    int requests[2];
    ASSERT_EQ(pipe(requests), 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Listens where editors publish their windows and answers every
        // request as an editor would, telling the test of each.
        BecomeNobodyKeepingFiles();
        char name[96];
        std::snprintf(name, sizeof name, "/%016llx.%d.%llx.sock", 1ull, static_cast<int>(getpid()),
            0x10010ull);
        // Placed in the IPC folder that the server searches for editor windows.
        std::string path = GetIpcFolder() + name;
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || listen(fd, 8) != 0)
            _exit(11);
        if (write(ready[1], "r", 1) != 1)
            _exit(12);
        for (;;) {
            int client = accept(fd, nullptr, nullptr);
            if (client < 0)
                _exit(13);
            WindowRequestHeader header {};
            if (recv(client, &header, sizeof header, MSG_WAITALL)
                == static_cast<ssize_t>(sizeof header)) {
                // Each request is reported as 'C' for a WM_COPYDATA page and as 'R' for any other
                // message.
                char kind = header.message == WM_COPYDATA ? 'C' : 'R';
                if (write(requests[1], &kind, 1) != 1)
                    _exit(14);
                WindowReplyHeader reply {};
                std::memcpy(reply.magic, kWindowReplyMagic, sizeof reply.magic);
                // 1001 is FINDEDITOR_ANSWER, so any request that arrived would be answered just as
                // an editor answers it.
                reply.result = 1001;
                // MSG_NOSIGNAL keeps a client that has already hung up from ending the child with
                // SIGPIPE.
                send(client, &reply, sizeof reply, MSG_NOSIGNAL);
            }
            close(client);
        }
    }
    // The parent closes its writing end so that, once the child is gone, reading the pipe returns
    // 0 bytes instead of waiting.
    close(requests[1]);
    char byte = 0;
    {
        // The child goes whatever the checks find.
        struct CChildGuard
        {
            pid_t pid;
            // Kills the child as the block ends and reaps it with waitpid, so no zombie process
            // remains.
            ~CChildGuard()
            {
                kill(pid, SIGKILL);
                int status = 0;
                waitpid(pid, &status, 0);
            }
        } guard {child};
        // Waits until the child is listening, so the server's search cannot run before the socket
        // exists.
        EXPECT_EQ(read(ready[0], &byte, 1), 1);

        // The other user's window is not an editor here: none runs, none
        // starts.
        CMessageBoxScript boxes;
        CComPtr<IAPI> api;
        api.p = install.CreateApi();
        // The call itself still succeeds; what the user sees is a single box saying the editor
        // failed to start.
        EXPECT_EQ(api->AddObject(CComBSTR(u"t"), CComBSTR(u"u")), S_OK);
        EXPECT_EQ(boxes.Shown().size(), 1u);
        for (const MessageBoxRequest& box : boxes.Shown())
            EXPECT_EQ(box.text, "Quibelの起動に失敗しました");
    }
    // Not one request, let alone the page, reached it (every writing end is
    // closed by now, so the read does not wait).
    EXPECT_EQ(read(requests[0], &byte, 1), 0) << "a request of kind " << byte << " arrived";
    close(requests[0]);
    close(ready[0]);
    close(ready[1]);
}

} // namespace
