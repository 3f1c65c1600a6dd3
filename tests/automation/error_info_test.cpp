// The thread's error information: set, taken once, per thread, and what
// raiseError leaves there.
#include <thread>

#include <gtest/gtest.h>

#include "platform/automation/error_info.h"

namespace {

std::u16string takeDescription()
{
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK) return u"<none>";
    BSTR text = nullptr;
    info->GetDescription(&text);
    std::u16string result(text ? text : u"");
    SysFreeString(text);
    info->Release();
    return result;
}

} // namespace

TEST(ErrorInfo, RaiseErrorSetsSourceAndDescriptionAndReturnsCode)
{
    EXPECT_EQ(raiseError(KANVO_E_FILENOTFOUND, u"File not found"), KANVO_E_FILENOTFOUND);
    IErrorInfo* info = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    BSTR source = nullptr, description = nullptr;
    EXPECT_EQ(info->GetSource(&source), S_OK);
    EXPECT_EQ(info->GetDescription(&description), S_OK);
    EXPECT_EQ(std::u16string(source), u"Kanvo");
    EXPECT_EQ(std::u16string(description), u"File not found");
    SysFreeString(source);
    SysFreeString(description);
    EXPECT_EQ(info->Release(), 0u);

    // Taken once: the slot is empty afterwards.
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
    EXPECT_EQ(info, nullptr);
}

TEST(ErrorInfo, LaterErrorReplacesEarlierAndNullClears)
{
    raiseError(E_FAIL, u"first");
    raiseError(E_FAIL, u"second");
    EXPECT_EQ(takeDescription(), u"second");

    raiseError(E_FAIL, u"stale");
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(takeDescription(), u"<none>");
}

TEST(ErrorInfo, EachThreadHasItsOwnSlot)
{
    raiseError(E_FAIL, u"main thread");
    std::u16string seenByOther;
    std::thread other([&] {
        seenByOther = takeDescription();
        raiseError(E_FAIL, u"other thread, never taken"); // released when the thread ends
    });
    other.join();
    EXPECT_EQ(seenByOther, u"<none>");
    EXPECT_EQ(takeDescription(), u"main thread");
}

TEST(ErrorInfo, CreatedRecordAnswersBothInterfaces)
{
    ICreateErrorInfo* creator = nullptr;
    ASSERT_EQ(CreateErrorInfo(&creator), S_OK);
    const GUID someInterface = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    creator->SetGUID(someInterface);
    creator->SetHelpContext(42);
    IErrorInfo* info = nullptr;
    ASSERT_EQ(creator->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
    GUID guid;
    DWORD context = 0;
    info->GetGUID(&guid);
    info->GetHelpContext(&context);
    EXPECT_EQ(guid, someInterface);
    EXPECT_EQ(context, 42u);
    void* unknown = nullptr;
    EXPECT_EQ(info->QueryInterface(IID_IDispatch, &unknown), E_NOINTERFACE);
    EXPECT_EQ(unknown, nullptr);
    info->Release();
    EXPECT_EQ(creator->Release(), 0u);
}
