// A program that calls the automation object as a page's script host does,
// with no user interface of its own: "quibel_test_client TITLE URL" creates
// "QuibelServer.API" and calls AddObject once. It prints the result of each
// step and ends with 0 when every step succeeded.
#include "QuibelServer/API.h"
#include "platform/com/ComRuntime.h"

#include <cstdio>
#include <string>

namespace {

// The arguments are ASCII in the tests.
std::u16string Widen(const char* text)
{
    std::u16string wide;
    for (; *text; ++text)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
    return wide;
}

bool Report(const char* step, HRESULT result)
{
    std::printf("%s %08x\n", step, static_cast<unsigned>(result));
    std::fflush(stdout);
    return SUCCEEDED(result);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    if (!Report("initialize", CoInitialize(nullptr)))
        return 1;
    CLSID clsid {};
    IAPI* api = nullptr;
    bool done = Report("progid", CLSIDFromProgID(u"QuibelServer.API", &clsid))
        && Report("create",
            CoCreateInstance(
                clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IAPI, reinterpret_cast<void**>(&api)));
    if (api) {
        CComBSTR title(Widen(argv[1]));
        CComBSTR url(Widen(argv[2]));
        done = Report("add", api->AddObject(title, url)) && done;
        api->Release();
    }
    CoUninitialize();
    return done ? 0 : 1;
}
