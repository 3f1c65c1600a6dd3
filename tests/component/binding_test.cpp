// The library loader and the binding table: names to modules, errors for
// what cannot be found, the last library error after each call.
#include <cerrno>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "component/binding/binding_table.h"
#include "component/binding/entries.h"
#include "platform/loader/library_loader.h"
#include "tests/component/kanvo_fixture.h"

using namespace binding;

TEST(LibraryLoader, DllNamesBecomeSharedObjects)
{
    struct Row {
        const char* name;
        const char* file;
    } const rows[] = {
        {"KANVjpeg.dll", "libKANVjpeg.so"}, {"GIFwrite.DLL", "libGIFwrite.so"}, {"x.Dll", "libx.so"},
        {"KANVjpeg", ""},                   {".dll", ""},                       {"../evil.dll", ""},
        {"dll", ""},
    };
    for (const Row& row : rows) EXPECT_EQ(loader::sharedObjectName(row.name), row.file) << row.name;
}

TEST(LibraryLoader, PlatformModulesInAnyCase)
{
    for (const char* name : {"gdi32", "GDI32", "gdi32.dll", "Gdi32.DLL"}) {
        loader::Module module = loader::loadLibrary(name);
        ASSERT_TRUE(module.builtin) << name;
        EXPECT_EQ(loader::findEntry(module, "CreatePen"), reinterpret_cast<void*>(&::CreatePen));
        EXPECT_EQ(loader::findEntry(module, "createpen"), nullptr) << "entry names are exact";
    }
    EXPECT_TRUE(loader::loadLibrary("USER32.dll").builtin);
    EXPECT_FALSE(loader::loadLibrary("gdi33"));
}

TEST(BindingTable, MissingLibraryRaisesFileNotFound)
{
    Entry<int32_t(int32_t, int32_t)> entry{"NoSuchLibrary.dll", "probeAdd"};
    try {
        callEntry(entry, 1, 2);
        FAIL() << "a missing library must fail the call";
    } catch (const BindingFailure& failure) {
        EXPECT_EQ(failure.code, KANVO_E_FILENOTFOUND);
        EXPECT_EQ(kanvo_test::errorDescription(), u"File not found: NoSuchLibrary.dll");
    }
}

TEST(BindingTable, MissingEntryRaisesEntryNotFound)
{
    Entry<int32_t(int32_t, int32_t)> shared{"kanvoprobe.dll", "noSuchEntry"};
    Entry<int32_t(int32_t, int32_t)> builtin{"gdi32", "NoSuchEntry"};
    for (auto* entry : {&shared, &builtin}) {
        try {
            callEntry(*entry, 1, 2);
            FAIL() << "a missing entry must fail the call";
        } catch (const BindingFailure& failure) {
            EXPECT_EQ(failure.code, KANVO_E_ENTRYNOTFOUND);
            EXPECT_EQ(kanvo_test::errorDescription(),
                      u"Can't find DLL entry point " +
                          std::u16string(entry->entry().begin(), entry->entry().end()) + u" in " +
                          std::u16string(entry->library().begin(), entry->library().end()));
        }
    }
}

TEST(BindingTable, LastLibraryErrorIsErrnoAfterASharedObject)
{
    Entry<int32_t(int32_t, int32_t)> add{"kanvoprobe.dll", "probeAdd"};
    Entry<int32_t(int32_t)> fail{"kanvoprobe.dll", "probeFailWith"};
    EXPECT_EQ(callEntry(fail, 42), -1);
    EXPECT_EQ(loader::lastLibraryError(), 42u);
    errno = 7; // cleared before the call, so a stale errno is never recorded
    EXPECT_EQ(callEntry(add, 2, 3), 5);
    EXPECT_EQ(loader::lastLibraryError(), 0u);
}

TEST(BindingTable, LastLibraryErrorIsGetLastErrorAfterABuiltin)
{
    SetLastError(0);
    EXPECT_EQ(callEntry(gdi32::DeleteDC, HDC(0x7FFF1234)), FALSE);
    EXPECT_EQ(loader::lastLibraryError(), ERROR_INVALID_HANDLE);
}

TEST(BindingTable, TextArgumentsComeBackChanged)
{
    Entry<int32_t(char*)> upper{"kanvoprobe.dll", "probeUpperCase"};
    char text[] = "abc";
    callEntry(upper, text);
    EXPECT_STREQ(text, "ABC");
}

TEST(BindingTable, CellIsFilledOnceUnderThreads)
{
    Entry<int32_t(int32_t, int32_t)> add{"kanvoprobe.dll", "probeAdd"};
    std::vector<std::thread> threads;
    std::vector<void*> seen(8);
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < 100; ++round) ASSERT_EQ(callEntry(add, round, 1), round + 1);
            seen[i] = add.address();
        });
    }
    for (auto& thread : threads) thread.join();
    for (void* address : seen) EXPECT_EQ(address, seen[0]);
}
