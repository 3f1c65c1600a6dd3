// The engine's seams: the variant's types and arrays as the built-ins use
// them, the cancel flag and Response.End's way out of a page.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "host/interpreter.h"
#include "host/parser.h"

namespace {

using host::ArrayBound;
using host::ScriptArray;
using host::Value;
using host::VarType;

int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const host::ScriptError& e) {
        return e.number;
    }
    return 0;
}

TEST(Values, VarTypeNumbersAndNames)
{
    struct Case {
        Value value;
        int code;
        const char16_t* name;
    } cases[] = {
        {Value(), 0, u"Empty"},
        {Value::null(), 1, u"Null"},
        {Value::integer(1), 2, u"Integer"},
        {Value::longValue(1), 3, u"Long"},
        {Value::single(1.5f), 4, u"Single"},
        {Value::dbl(1.5), 5, u"Double"},
        {Value::currency(15000), 6, u"Currency"},
        {Value::date(1), 7, u"Date"},
        {Value::string(u"x"), 8, u"String"},
        {Value::nothing(), 9, u"Nothing"},
        {Value::error(5), 10, u"Error"},
        {Value::boolean(true), 11, u"Boolean"},
        {Value::byteValue(7), 17, u"Byte"},
        {Value::arrayOf({Value::integer(1)}), 8204, u"Variant()"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::varTypeCode(c.value), c.code);
        EXPECT_EQ(host::typeName(c.value), c.name);
    }
}

TEST(Values, ConversionsOfTheNumericTypes)
{
    EXPECT_EQ(Value::currency(15000).toString(), u"1.5");
    EXPECT_EQ(Value::currency(-1).toString(), u"-0.0001");
    EXPECT_EQ(Value::currency(25000).toLong(), 2); // half to even
    EXPECT_EQ(Value::currency(35000).toLong(), 4);
    EXPECT_EQ(Value::dbl(1.23456).toCurrency(), 12346);
    EXPECT_EQ(Value::single(1.1f).toString(), u"1.1");
    EXPECT_EQ(Value::byteValue(200).toInteger(), 200);
    EXPECT_EQ(Value::dbl(254.5).toByte(), 254);
    EXPECT_EQ(errorOf([] { Value::dbl(256).toByte(); }), host::kErrOverflow);
    EXPECT_EQ(errorOf([] { Value::dbl(-1).toByte(); }), host::kErrOverflow);
    EXPECT_EQ(errorOf([] { Value::dbl(1e300).toSingle(); }), host::kErrOverflow);
    EXPECT_EQ(errorOf([] { Value::dbl(1e19).toCurrency(); }), host::kErrOverflow);
    EXPECT_EQ(errorOf([] { Value::arrayOf({}).toString(); }), host::kErrTypeMismatch);
    EXPECT_EQ(Value::error(5).toString(), u"Error 5");
}

TEST(Arrays, FirstIndexVariesFastest)
{
    ScriptArray a({{0, 2}, {0, 1}}); // a(2, 1): 3 x 2
    ASSERT_EQ(a.size(), 6u);
    int32_t i10[] = {1, 0}, i01[] = {0, 1}, i21[] = {2, 1};
    EXPECT_EQ(a.offsetOf(i10), 1u);
    EXPECT_EQ(a.offsetOf(i01), 3u);
    EXPECT_EQ(a.offsetOf(i21), 5u);
    int32_t out[] = {3, 0}, few[] = {1};
    EXPECT_EQ(errorOf([&] { a.at(out); }), host::kErrSubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { a.at(few); }), host::kErrSubscriptOutOfRange);
    EXPECT_EQ(a.ubound(1), 1);
    EXPECT_EQ(errorOf([&] { a.ubound(2); }), host::kErrSubscriptOutOfRange);
}

TEST(Arrays, RedimPreserveKeepsElementsAndOnlyGrowsTheLastDimension)
{
    ScriptArray a({{0, 1}, {0, 1}});
    int32_t i11[] = {1, 1};
    a.at(i11) = Value::integer(7);
    a.redim({{0, 1}, {0, 3}}, true);
    EXPECT_EQ(a.at(i11).intRaw(), 7);
    EXPECT_EQ(errorOf([&] { a.redim({{0, 2}, {0, 3}}, true); }), host::kErrSubscriptOutOfRange);
    a.redim({{0, 5}}, false);
    EXPECT_EQ(a.dims(), 1u);
    EXPECT_TRUE(a.elements()[0].isEmpty());
}

TEST(Arrays, FixedAndLockedRefuseRedim)
{
    ScriptArray a({{0, 3}});
    a.setFixed(true);
    EXPECT_EQ(errorOf([&] { a.redim({{0, 4}}, false); }), host::kErrArrayLocked);
    a.elements()[0] = Value::integer(1);
    a.erase(); // a fixed array keeps its size, its elements emptied
    EXPECT_EQ(a.size(), 4u);
    EXPECT_TRUE(a.elements()[0].isEmpty());
    ScriptArray b({{0, 3}});
    b.lock();
    EXPECT_EQ(errorOf([&] { b.redim({{0, 4}}, true); }), host::kErrArrayLocked);
    EXPECT_EQ(errorOf([&] { b.erase(); }), host::kErrArrayLocked);
    b.unlock();
    b.erase();
    EXPECT_EQ(b.dims(), 0u);
}

TEST(Arrays, AssignmentCopies)
{
    Value a = Value::arrayOf({Value::integer(1), Value::integer(2)});
    Value b = a;
    b.mutableArray().elements()[0] = Value::integer(9);
    EXPECT_EQ(a.arrayRaw().elements()[0].intRaw(), 1);
    EXPECT_EQ(b.arrayRaw().elements()[0].intRaw(), 9);
}

TEST(Arrays, SizesBeyondTheMemoryBoundAreOutOfMemory)
{
    EXPECT_EQ(errorOf([] { ScriptArray({{0, 100000}, {0, 100000}, {0, 100000}}); }), host::kErrOutOfMemory);
    std::vector<ArrayBound> tooMany(61, ArrayBound{0, 0});
    EXPECT_EQ(errorOf([&] { ScriptArray a(tooMany); }), host::kErrSubscriptOutOfRange);
}

// A page object whose End member stops the page, as Response.End does.
class Ender : public host::ScriptObject {
public:
    std::u16string typeName() const override { return u"Ender"; }
    Value invoke(const std::u16string& name, host::InvokeKind, std::vector<host::Argument>& args) override
    {
        if (host::foldCase(name) == u"end") throw host::PageEnded();
        if (!args.empty()) out += args[0].value.toString();
        return Value();
    }
    std::u16string out;
};

struct PageRun {
    host::PageServices services;
    std::shared_ptr<Ender> page = std::make_shared<Ender>();
    PageRun() { services.objects.push_back({u"page", page}); }
    void operator()(const char16_t* source)
    {
        host::Program program = host::parseProgram(source, false);
        host::Interpreter interpreter(program, services);
        interpreter.run();
    }
};

TEST(Engine, EndPassesResumeNext)
{
    PageRun run;
    EXPECT_THROW(run(u"On Error Resume Next\npage \"a\"\npage.End\npage \"b\""), host::PageEnded);
    EXPECT_EQ(run.page->out, u"a");
}

TEST(Engine, CancelFlagStopsAnEndlessLoop)
{
    PageRun run;
    std::atomic<bool> cancel{false};
    run.services.cancel = &cancel;
    std::thread timer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        cancel.store(true);
    });
    try {
        run(u"On Error Resume Next\nDo\nx = x + 1\nLoop");
        ADD_FAILURE() << "the loop did not stop";
    } catch (const host::ScriptTimedOut& e) {
        EXPECT_EQ(e.number, host::kErrScriptTimeout);
        EXPECT_TRUE(e.line == 2 || e.line == 3) << e.line; // the loop or its body
    }
    timer.join();
}

} // namespace
