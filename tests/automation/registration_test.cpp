// Self-registration and creation by name, against a real in-process server
// loaded from its file: DllRegisterServer into a temporary registry
// directory, CLSIDFromProgID and CoCreateInstance from there, the server
// unloadable once everything is released, and DllUnregisterServer.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/automation/automation.h"
#include "platform/automation/registry.h"

namespace fs = std::filesystem;

namespace {

const CLSID kClsid = {0xE4646FBF, 0xBC39, 0x11D1, {0xA1, 0xD7, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00}};
const char* const kClassFile = "CLSID/{E4646FBF-BC39-11D1-A1D7-020000000000}";

std::string readText(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh registry directory per test and the server loaded from its file.
class RegistrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kanvo-registry-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        registry_ = pattern;
        ::setenv("KANVO_REGISTRY", registry_.c_str(), 1);
        library_ = ::dlopen(KANVO_SERVER_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << ::dlerror();
        registerServer_ = entry<HRESULT (*)()>("DllRegisterServer");
        unregisterServer_ = entry<HRESULT (*)()>("DllUnregisterServer");
        canUnloadNow_ = entry<HRESULT (*)()>("DllCanUnloadNow");
        serverErrorInfo_ = entry<HRESULT (*)(ULONG, IErrorInfo**)>("GetErrorInfo");
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(registry_, ec);
        ::unsetenv("KANVO_REGISTRY");
    }

    template <typename F>
    F entry(const char* name)
    {
        auto address = reinterpret_cast<F>(::dlsym(library_, name));
        EXPECT_NE(address, nullptr) << name;
        return address;
    }

    // The server's own error information: it keeps its own thread slot.
    std::string serverError() { return takeDescription(serverErrorInfo_); }

    // The description of the error information that getErrorInfo hands out,
    // in 8 bits.
    static std::string takeDescription(HRESULT (*getErrorInfo)(ULONG, IErrorInfo**))
    {
        IErrorInfo* info = nullptr;
        if (getErrorInfo(0, &info) != S_OK) return "<none>";
        BSTR text = nullptr;
        info->GetDescription(&text);
        std::string narrow;
        for (UINT i = 0; text && i < SysStringLen(text); ++i) narrow += static_cast<char>(text[i]);
        SysFreeString(text);
        info->Release();
        return narrow;
    }

    fs::path registry_;
    void* library_ = nullptr;
    HRESULT (*registerServer_)() = nullptr;
    HRESULT (*unregisterServer_)() = nullptr;
    HRESULT (*canUnloadNow_)() = nullptr;
    HRESULT (*serverErrorInfo_)(ULONG, IErrorInfo**) = nullptr;
};

} // namespace

TEST_F(RegistrationTest, RegisterCreateByNameReleaseUnregister)
{
    ASSERT_EQ(registerServer_(), S_OK) << serverError();
    std::string record = readText(registry_ / kClassFile);
    EXPECT_NE(record.find("ProgID=Kanvo.ctlKanvo\n"), std::string::npos) << record;
    EXPECT_NE(record.find("InprocServer32=" + fs::path(KANVO_SERVER_PATH).lexically_normal().string() + "\n"),
              std::string::npos)
        << record;
    EXPECT_NE(record.find("ThreadingModel=Apartment\n"), std::string::npos);
    EXPECT_NE(record.find("TypeLib={E4646FC0-BC39-11D1-A1D7-020000000000}\n"), std::string::npos);
    EXPECT_NE(record.find("TypeLibVersion=1.0\n"), std::string::npos);
    // The class's default interface, _ctlKanvo2.
    EXPECT_NE(record.find("Interface={02D37CBF-E320-4C2C-B192-BC9438360CB9}\n"), std::string::npos);
    for (const auto& file : fs::recursive_directory_iterator(registry_))
        EXPECT_EQ(file.path().string().find(".tmp"), std::string::npos) << "left behind: " << file.path();
    // Registering twice replaces the record.
    ASSERT_EQ(registerServer_(), S_OK);

    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"KANVO.CTLKANVO", &clsid), S_OK) << "names are case-insensitive";
    EXPECT_EQ(clsid, kClsid);
    IDispatch* object = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object)),
              S_OK);
    std::u16string member = u"kanvVersion";
    LPOLESTR names[] = {member.data()};
    DISPID id = 0;
    ASSERT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    ASSERT_EQ(object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.vt, VT_I2);
    EXPECT_EQ(result.iVal, 110);
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(canUnloadNow_(), S_OK);

    ASSERT_EQ(unregisterServer_(), S_OK) << serverError();
    EXPECT_FALSE(fs::exists(registry_ / kClassFile));
    EXPECT_FALSE(fs::exists(registry_ / "ProgID" / "kanvo.ctlkanvo"));
    EXPECT_EQ(CLSIDFromProgID(u"Kanvo.ctlKanvo", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(unregisterServer_(), S_OK) << "removing what is not there succeeds";
}

TEST_F(RegistrationTest, UnwritableRegistryFailsWithAMessage)
{
    fs::path blocker = registry_ / "file";
    std::ofstream(blocker) << "not a directory";
    ::setenv("KANVO_REGISTRY", blocker.c_str(), 1);
    EXPECT_EQ(registerServer_(), SELFREG_E_CLASS);
    EXPECT_NE(serverError().find(blocker.string()), std::string::npos);
}

TEST_F(RegistrationTest, CreationFailuresAreReportedNotCrashed)
{
    IUnknown* object = reinterpret_cast<IUnknown*>(1);
    // A record whose library is gone.
    fs::create_directories(registry_ / "CLSID");
    std::ofstream(registry_ / kClassFile) << "CLSID={E4646FBF-BC39-11D1-A1D7-020000000000}\n"
                                             "InprocServer32=/nonexistent/libkanvo.so\n";
    EXPECT_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
              CO_E_DLLNOTFOUND);
    EXPECT_EQ(object, nullptr);
    IErrorInfo* info = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &info), S_OK) << "the reason is left for the host";
    if (info) info->Release();
    // A record without a library, and creation out of process.
    std::ofstream(registry_ / kClassFile) << "# nothing useful\ngarbage line\n";
    EXPECT_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(kClsid, nullptr, 0x4, IID_IUnknown, reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);

    // Names that are no names never reach the file system.
    CLSID clsid;
    for (const char16_t* name : {u"../CLSID/x", u"", u"Kanvo/ctlKanvo", u"1Kanvo", u"K\u00e4nvo.ctlKanvo",
                                 u"Kanvo.ctlKanvo.with.a.name.much.too.long.for.a.ProgID"})
        EXPECT_EQ(CLSIDFromProgID(name, &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);
    SetErrorInfo(0, nullptr);
}

TEST(RegistryDirectory, FollowsTheSettingThenXdgThenHome)
{
    struct Case {
        const char* registry;
        const char* xdg;
        const char* home;
        const char* expected; // null: no directory
    } cases[] = {
        {"/srv/reg", "/data", "/home/u", "/srv/reg"},
        {nullptr, "/data", "/home/u", "/data/kanvo/registry"},
        {"", "/data", "/home/u", "/data/kanvo/registry"},
        {nullptr, "relative", "/home/u", "/home/u/.local/share/kanvo/registry"},
        {nullptr, nullptr, "/home/u", "/home/u/.local/share/kanvo/registry"},
        {nullptr, nullptr, nullptr, nullptr},
    };
    auto set = [](const char* name, const char* value) {
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    };
    for (const Case& c : cases) {
        set("KANVO_REGISTRY", c.registry);
        set("XDG_DATA_HOME", c.xdg);
        set("HOME", c.home);
        fs::path directory;
        std::string error;
        bool found = automation::registryDirectory(directory, error);
        EXPECT_EQ(found, c.expected != nullptr);
        if (c.expected) {
            EXPECT_EQ(directory, fs::path(c.expected));
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

// A record names a library that creation runs, so nothing another user could
// have written is believed: records and folders owned by someone else or
// writable by group or others, and records that are not regular files (a
// FIFO there must not hang creation; a link is not followed).
TEST_F(RegistrationTest, RefusesWhatOthersCouldHaveWritten)
{
    const fs::path classFile = registry_ / kClassFile;
    const fs::path nameFile = registry_ / "ProgID" / "kanvo.ctlkanvo";
    const bool root = ::geteuid() == 0;
    struct Row {
        const char* what;
        bool needsRoot;
        std::function<void()> plant;
        const char* reason;
    } const rows[] = {
        {"class record of another user", true, [&] { ASSERT_EQ(::chown(classFile.c_str(), 4242, -1), 0); }, "owned by another user"},
        {"class record writable by group", false, [&] { fs::permissions(classFile, fs::perms::group_write, fs::perm_options::add); }, "writable by group or others"},
        {"name record writable by others", false, [&] { fs::permissions(nameFile, fs::perms::others_write, fs::perm_options::add); }, "writable by group or others"},
        {"CLSID folder writable by group", false, [&] { fs::permissions(registry_ / "CLSID", fs::perms::group_write, fs::perm_options::add); }, "writable by group or others"},
        {"registry folder of another user", true, [&] { ASSERT_EQ(::chown(registry_.c_str(), 4242, -1), 0); }, "owned by another user"},
        {"name record that is a FIFO", false, [&] { fs::remove(nameFile); ASSERT_EQ(::mkfifo(nameFile.c_str(), 0644), 0); }, "not a regular file"},
        {"name record that is a link", false, [&] { fs::rename(nameFile, registry_ / "elsewhere"); fs::create_symlink(registry_ / "elsewhere", nameFile); }, "a symbolic link"},
        {"class record that is a folder", false, [&] { fs::remove(classFile); fs::create_directory(classFile); }, "not a regular file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.needsRoot && !root) continue; // only the superuser gives a file away
        for (const auto& entry : fs::directory_iterator(registry_)) fs::remove_all(entry.path());
        ASSERT_EQ(registerServer_(), S_OK) << serverError();
        row.plant();

        // Safety net for a reader that opens the FIFO and waits: a writer
        // comes and goes, so that it ends instead of hanging the test.
        std::atomic<bool> done{false};
        std::thread unblock([&] {
            for (int i = 0; i < 100 && !done; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                int fd = ::open(nameFile.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
            }
        });
        CLSID clsid = kClsid;
        HRESULT found = CLSIDFromProgID(u"Kanvo.ctlKanvo", &clsid);
        IUnknown* object = nullptr;
        HRESULT created = SUCCEEDED(found) ? CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                                              reinterpret_cast<void**>(&object))
                                           : found;
        done = true;
        unblock.join();
        EXPECT_TRUE(created == CO_E_CLASSSTRING || created == REGDB_E_CLASSNOTREG) << std::hex << created;
        EXPECT_EQ(object, nullptr);
        if (object) object->Release();
        std::string description = takeDescription(GetErrorInfo);
        EXPECT_NE(description.find(std::string("refused: ") + row.reason), std::string::npos) << description;
        if (row.needsRoot) ::chown(registry_.c_str(), ::geteuid(), -1);
    }
}

// Registration makes folders that its readers trust, whatever the umask, and
// will not write into one they would refuse.
TEST_F(RegistrationTest, RegistersOnlyIntoFoldersItsReadersTrust)
{
    fs::path fresh = registry_ / "fresh";
    ::setenv("KANVO_REGISTRY", fresh.c_str(), 1);
    mode_t previous = ::umask(002);
    HRESULT hr = registerServer_();
    ::umask(previous);
    ASSERT_EQ(hr, S_OK) << serverError();
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"Kanvo.ctlKanvo", &clsid), S_OK);

    fs::permissions(fresh / "ProgID", fs::perms::others_write, fs::perm_options::add);
    EXPECT_EQ(registerServer_(), SELFREG_E_CLASS);
    EXPECT_NE(serverError().find("writable by group or others"), std::string::npos) << serverError();
}
