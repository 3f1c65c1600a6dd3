// Saving through libkanvo.so as a host reaches it: the library opened by
// path, the object made through its class object and driven through
// IDispatch. The library finds the converter and the GIF writer beside
// itself (RUNPATH $ORIGIN); a copy of it in a folder of its own finds
// neither, and its saves return normally, log the missing library and
// leave the temporary file.
#include <dlfcn.h>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/automation/automation.h"
#include "tests/component/test_files.h"

using namespace kanvo_test;

namespace {

constexpr DISPID kLoadImage = 0x60030001;
constexpr DISPID kSaveImage = 0x6003000C;

// The exports a host uses, looked up by name.
class Server {
public:
    explicit Server(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (!handle_) return;
        getClassObject_ = reinterpret_cast<decltype(getClassObject_)>(dlsym(handle_, "DllGetClassObject"));
        allocString_ = reinterpret_cast<decltype(allocString_)>(dlsym(handle_, "SysAllocStringLen"));
        freeString_ = reinterpret_cast<decltype(freeString_)>(dlsym(handle_, "SysFreeString"));
        getErrorInfo_ = reinterpret_cast<decltype(getErrorInfo_)>(dlsym(handle_, "GetErrorInfo"));
        clsid_ = static_cast<const CLSID*>(dlsym(handle_, "CLSID_ctlKanvo"));
        factoryIid_ = static_cast<const IID*>(dlsym(handle_, "IID_IClassFactory"));
        dispatchIid_ = static_cast<const IID*>(dlsym(handle_, "IID_IDispatch"));
    }
    ~Server()
    {
        if (object_) object_->Release();
        // The library stays loaded: libraries it loaded may still be in use.
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool ready()
    {
        if (!handle_ || !getClassObject_ || !allocString_ || !freeString_ || !getErrorInfo_ || !clsid_ || !factoryIid_ ||
            !dispatchIid_) {
            return false;
        }
        IClassFactory* factory = nullptr;
        if (getClassObject_(*clsid_, *factoryIid_, reinterpret_cast<void**>(&factory)) != S_OK) return false;
        HRESULT hr = factory->CreateInstance(nullptr, *dispatchIid_, reinterpret_cast<void**>(&object_));
        factory->Release();
        return hr == S_OK && object_;
    }

    // A method with one text argument, passed by reference.
    HRESULT callWithName(DISPID member, const std::string& name)
    {
        std::u16string wide(name.begin(), name.end());
        BSTR text = allocString_(wide.data(), UINT(wide.size()));
        VARIANT argument{};
        argument.vt = VT_BYREF | VT_BSTR;
        argument.pbstrVal = &text;
        DISPPARAMS params{&argument, nullptr, 1, 0};
        EXCEPINFO exception{};
        UINT argError = 0;
        HRESULT hr = object_->Invoke(member, IID_NULL_VALUE, 0, DISPATCH_METHOD, &params, nullptr, &exception,
                                     &argError);
        freeString_(text);
        freeString_(exception.bstrSource);
        freeString_(exception.bstrDescription);
        freeString_(exception.bstrHelpFile);
        return hr;
    }

    HRESULT getErrorInfo(IErrorInfo** info) { return getErrorInfo_(0, info); }

    static constexpr IID IID_NULL_VALUE{};

private:
    void* handle_;
    HRESULT (*getClassObject_)(REFCLSID, REFIID, void**) = nullptr;
    BSTR (*allocString_)(const OLECHAR*, UINT) = nullptr;
    void (*freeString_)(BSTR) = nullptr;
    HRESULT (*getErrorInfo_)(ULONG, IErrorInfo**) = nullptr;
    const CLSID* clsid_ = nullptr;
    const IID* factoryIid_ = nullptr;
    const IID* dispatchIid_ = nullptr;
    IDispatch* object_ = nullptr;
};

std::string head(const std::string& path, size_t bytes)
{
    std::ifstream in(path, std::ios::binary);
    std::string text(bytes, '\0');
    in.read(text.data(), std::streamsize(bytes));
    return text.substr(0, size_t(in.gcount()));
}

class ServerSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        picture = dir.file("in.bmp");
        writeBmpFile(picture, filledImage(40, 30, 0x336699));
        setenv("KANVO_ERROR_DIR", logs.path().c_str(), 1);
    }
    TempDir dir, logs;
    std::string picture;
};

} // namespace

TEST_F(ServerSaveTest, FindsItsSiblings)
{
    Server server(KANVO_LIBRARY);
    ASSERT_TRUE(server.ready()) << dlerror();
    ASSERT_EQ(server.callWithName(kLoadImage, picture), S_OK);
    ASSERT_EQ(server.callWithName(kSaveImage, dir.file("out.jpg")), S_OK);
    ASSERT_EQ(server.callWithName(kSaveImage, dir.file("out.gif")), S_OK);
    EXPECT_EQ(head(dir.file("out.jpg"), 2), "\xFF\xD8");
    EXPECT_EQ(head(dir.file("out.gif"), 6), "GIF89a");
    EXPECT_EQ(dir.namesEndingIn(".bmp"), std::vector<std::string>{"in.bmp"});
    EXPECT_TRUE(logs.namesEndingIn(".err").empty());
}

TEST_F(ServerSaveTest, ACopyAloneFindsNeither)
{
    // A library already in the process is found by its name from anywhere.
    for (const char* sibling : {"libKANVjpeg.so", "libGIFwrite.so"}) {
        if (void* loaded = dlopen(sibling, RTLD_LAZY | RTLD_NOLOAD)) {
            dlclose(loaded);
            GTEST_SKIP() << sibling << " is loaded already; run this test in a process of its own";
        }
    }
    TempDir alone;
    std::string copy = alone.file("libkanvo.so");
    std::filesystem::copy_file(KANVO_LIBRARY, copy);
    Server server(copy);
    ASSERT_TRUE(server.ready()) << dlerror();
    ASSERT_EQ(server.callWithName(kLoadImage, picture), S_OK);
    for (const char* output : {"lost.jpg", "lost.gif"}) {
        ASSERT_EQ(server.callWithName(kSaveImage, dir.file(output)), S_OK) << "the save returns normally";
        IErrorInfo* stale = nullptr;
        EXPECT_NE(server.getErrorInfo(&stale), S_OK) << "no error information left behind";
        if (stale) stale->Release();
        EXPECT_FALSE(std::filesystem::exists(dir.file(output)));
        std::vector<std::string> logNames = logs.namesEndingIn(".err");
        ASSERT_EQ(logNames.size(), 1u);
        std::ifstream log(logs.file(logNames[0]));
        std::string number;
        std::getline(log, number);
        EXPECT_EQ(number, "53") << "library not found";
        std::filesystem::remove(logs.file(logNames[0]));
        EXPECT_EQ(dir.namesEndingIn(""), std::vector<std::string>{"in.bmp"}) << "the temporary goes with its folder";
    }
}
