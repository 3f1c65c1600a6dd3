// Objects by programmatic name: the registry first, then the component
// library beside the program.
#include "host/object_factory.h"

#include <dlfcn.h>

#include "host/builtins.h"
#include "host/dispatch_object.h"
#include "host/script_error.h"

namespace host {
namespace {

// ctlKanvo's class identifier, {E4646FBF-BC39-11D1-A1D7-020000000000}.
constexpr CLSID kCtlKanvoClsid = KANVO_CLSID_INIT;

using GetClassObjectFunction = HRESULT (*)(REFCLSID, REFIID, void**);

std::shared_ptr<ScriptObject> adopt(IUnknown* unknown)
{
    IDispatch* dispatch = nullptr;
    HRESULT hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    unknown->Release();
    if (FAILED(hr) || !dispatch) return nullptr;
    return std::make_shared<DispatchObject>(dispatch);
}

} // namespace

std::filesystem::path componentBesideProgram()
{
    std::error_code ec;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "libkanvo.so";
    std::filesystem::path folder = program.parent_path();
    // An installed program looks in the library folder it was installed
    // with; the build tree keeps lib/ beside bin/.
#ifdef KANVO_LIBDIR_FROM_BINDIR
    std::filesystem::path installed = (folder / KANVO_LIBDIR_FROM_BINDIR / "libkanvo.so").lexically_normal();
    if (std::filesystem::exists(installed, ec)) return installed;
#endif
    return (folder / ".." / "lib" / "libkanvo.so").lexically_normal();
}

ObjectFactory::ObjectFactory(std::filesystem::path componentLibrary) : componentLibrary_(std::move(componentLibrary)) {}

std::shared_ptr<ScriptObject> ObjectFactory::create(const std::u16string& progId)
{
    // The registry takes NUL-terminated names: a NUL inside would make
    // "Kanvo.ctlKanvo" & Chr(0) & "x" read as the name before it.
    if (progId.find(u'\0') != std::u16string::npos) throw scriptError(kErrCannotCreateObject, toUtf8(progId));
    // The host's own objects (Scripting.Dictionary, VBScript.RegExp) come first.
    if (auto object = createBuiltinObject(progId)) return object;
    CLSID clsid{};
    HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
    bool registered = SUCCEEDED(hr);
    if (registered) {
        IUnknown* unknown = nullptr;
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&unknown));
        if (SUCCEEDED(hr) && unknown) {
            if (auto object = adopt(unknown)) return object;
        }
        registered = hr != REGDB_E_CLASSNOTREG;
    }
    // The registry's own message is not the script's concern.
    IErrorInfo* stale = nullptr;
    if (GetErrorInfo(0, &stale) == S_OK && stale) stale->Release();
    if (!registered && foldCase(progId) == u"kanvo.ctlkanvo") {
        if (auto object = createFromLibrary(progId)) return object;
    }
    throw scriptError(kErrCannotCreateObject, toUtf8(progId));
}

std::shared_ptr<ScriptObject> ObjectFactory::createFromLibrary(const std::u16string& /*progId*/)
{
    // The library stays loaded until the process ends: objects from it may
    // live as long as the page.
    void* library = dlopen(componentLibrary_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    auto getClassObject = reinterpret_cast<GetClassObjectFunction>(dlsym(library, "DllGetClassObject"));
    if (!getClassObject) return nullptr;
    IClassFactory* factory = nullptr;
    if (FAILED(getClassObject(kCtlKanvoClsid, IID_IClassFactory, reinterpret_cast<void**>(&factory))) || !factory)
        return nullptr;
    IUnknown* unknown = nullptr;
    HRESULT hr = factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&unknown));
    factory->Release();
    if (FAILED(hr) || !unknown) return nullptr;
    return adopt(unknown);
}

} // namespace host
