/*
 * Exercises the bridge that finds native classes by name and calls their constructors, methods and
 * fields with loosely typed arguments. Counter is described through NativeClassBuilder, and the
 * fixture registers it for the length of one test. A call goes from a NativeClass or an object to
 * the registered definition, where arguments are checked and the C++ function runs; its answer or
 * its failure comes back as a NativeResult. Failures travel as values with a kind and a message,
 * not as exceptions. Registered classes and the main thread queue are shared by the process, so
 * tests use names of their own and clean up.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/MainThreadQueue.h"
#include "platform/NativeArray.h"
#include "platform/NativeBridge.h"
#include "platform/NativeClass.h"
#include "platform/NativeClassBuilder.h"
#include "platform/NativeProxy.h"
#include "support/LogCapture.h"

using namespace Platform;

namespace {

// A small class with a bit of everything: constructor, static method and field, instance
// methods and a field.
class Counter final : public NativeObject {
public:
    // Used both for the object and for its registration. The two must agree, because a call on an
    // object finds its methods through its class name.
    static constexpr const char* kName = "test.bridge.Counter";
    explicit Counter(int start) : NativeObject(kName), value(start) {}
    // Returns the new total, not the amount added.
    int Add(int n) { return value += n; }
    std::string Describe(const std::string& prefix, bool loud) const {
        return prefix + (loud ? "!" : "") + std::to_string(value);
    }
    // Not guarded by a lock, so the test with many threads only reads it.
    int value;
};

// Has no definition in the bridge. It serves as an object that is a NativeObject but not a
// Counter.
class Other final : public NativeObject {
public:
    Other() : NativeObject("test.bridge.Other") {}
};

// Builds a new definition on each call, so a second registration is refused because of the name
// and not because it is the same pointer. Parameter types come from the C++ signatures: `twice`
// takes any 64-bit integer, while `add` takes an int and refuses larger values. `valueOf` gets a
// null pointer for a null argument and answers -1.
std::shared_ptr<const NativeClassDef> CounterClass() {
    return NativeClassBuilder<Counter>(Counter::kName)
        .Constructor([](int start) { return std::make_shared<Counter>(start); })
        .StaticMethod("twice", [](int64_t n) { return 2 * n; })
        .StaticMethod("sum",
                      [](const NativeArgs& args) {
                          // Taking NativeArgs as a whole switches off the checks on number and
                          // type, so this accepts any list and skips what is not an integer.
                          int64_t total = 0;
                          for (const auto& a : args)
                              if (auto* i = std::get_if<int64_t>(&a)) total += *i;
                          return total;
                      })
        .StaticMethod("throws", []() -> int { throw std::runtime_error("disk on fire"); })
        .StaticMethod("refuses",
                      [] { return NativeResult::Fail(NativeError::Failed, "not today"); })
        .StaticMethod("nothing", [] {})
        .StaticMethod("valueOf", [](std::shared_ptr<Counter> c) { return c ? c->value : -1; })
        .Constant("LIMIT", 100)
        .StaticField("GREETING", [] { return std::string("hello"); })
        .Method("add", &Counter::Add)
        .Method("describe", &Counter::Describe)
        .Method("half", [](Counter& c) { return c.value / 2.0; })
        .Field("value", [](Counter& c) { return c.value; })
        .Build();
}

class NativeBridgeTest : public ::testing::Test {
protected:
    // Registered before the test body and removed with the fixture, so each test starts with the
    // class present exactly once.
    ScopedNativeClass counterClass{CounterClass()};
};

TEST_F(NativeBridgeTest, StaticMethodsFieldsObjectsAndTheirMethods) {
    ASSERT_TRUE(counterClass.registered());
    NativeClass cls(Counter::kName);
    ASSERT_TRUE(cls.exists());

    EXPECT_EQ(cls.CallStatic("twice", 21).AsInt(), 42);
    EXPECT_EQ(cls.CallStatic("sum", 1, 2, 3).AsInt(), 6);
    // A function returning void gives a successful null.
    EXPECT_TRUE(cls.CallStatic("nothing").IsNull());
    EXPECT_EQ(cls.GetStatic("LIMIT").AsInt(), 100);
    EXPECT_EQ(cls.GetStatic("GREETING").AsString(), "hello");

    NativeResult made = cls.New(Args(5));
    ASSERT_TRUE(made.ok()) << made.message;
    NativeObjectPtr obj = made.AsObject();
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->className(), Counter::kName);
    EXPECT_EQ(obj->Call("add", 3).AsInt(), 8);
    // The value is 5 + 3 = 8 after the call above, and the "!" comes between prefix and number.
    EXPECT_EQ(obj->Call("describe", "n=", true).AsString(), "n=!8");
    EXPECT_EQ(obj->Call("half").AsDouble(), 4.0);
    EXPECT_EQ(obj->Get("value").AsInt(), 8);
    // An integer answer also reads as a double, never the other way round.
    EXPECT_EQ(obj->Get("value").AsDouble(), 8.0);
    // 8 / 2.0 is the whole number 4, but it is a double, and the kind of the value decides, not
    // whether it would fit.
    EXPECT_EQ(obj->Call("half").AsInt(), std::nullopt);
    // Objects go back through the bridge as arguments.
    EXPECT_EQ(cls.CallStatic("valueOf", obj).AsInt(), 8);
    // nullptr is accepted where an object is expected; it is an object of the wrong class that is
    // refused.
    EXPECT_EQ(cls.CallStatic("valueOf", nullptr).AsInt(), -1);
}

struct FailureCase {
    const char* name;
    // Stored as a function because the table is built before any test runs, when Counter is not
    // registered yet. The call is made inside the test body, after the fixture has registered it.
    std::function<NativeResult()> call;
    NativeError expected;
    const char* messageHas;  // the failure names the place
};
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

// Works only while the fixture holds the registration. Without it New fails, AsObject() is null
// and the calls in the table would go through a null pointer.
NativeObjectPtr NewCounter() {
    return NativeClass(Counter::kName).New(Args(1)).AsObject();
}

// Each row pairs one way to fail with its kind and a piece of the message. 1 << 40 is a valid
// integer for the bridge but does not fit the int that `add` takes. In the chain row the later
// Call does not replace the first failure, so the message still names the missing class and its
// field.
const FailureCase kFailures[] = {
    {"UnknownClassStatic", [] { return NativeClass("test.bridge.Missing").CallStatic("f"); },
     NativeError::ClassNotFound, "test.bridge.Missing.f"},
    {"UnknownClassField", [] { return NativeClass("test.bridge.Missing").GetStatic("x"); },
     NativeError::ClassNotFound, "test.bridge.Missing.x"},
    {"UnknownClassNew", [] { return NativeClass("test.bridge.Missing").New(); },
     NativeError::ClassNotFound, "test.bridge.Missing"},
    {"UnknownStaticMethod", [] { return NativeClass(Counter::kName).CallStatic("thrice", 1); },
     NativeError::MethodNotFound, "thrice"},
    {"UnknownStaticField", [] { return NativeClass(Counter::kName).GetStatic("MAX"); },
     NativeError::FieldNotFound, "MAX"},
    {"UnknownMethod", [] { return NewCounter()->Call("subtract", 1); }, NativeError::MethodNotFound,
     "subtract"},
    {"UnknownField", [] { return NewCounter()->Get("count"); }, NativeError::FieldNotFound,
     "count"},
    {"NoConstructor", [] { return NativeClass("java.lang.reflect.Array").New(); },
     NativeError::MethodNotFound, "java.lang.reflect.Array"},
    {"TooFewArguments", [] { return NativeClass(Counter::kName).CallStatic("twice"); },
     NativeError::BadArguments, "expects 1 argument, got 0"},
    {"TooManyArguments", [] { return NewCounter()->Call("add", 1, 2); }, NativeError::BadArguments,
     "expects 1 argument, got 2"},
    {"TextForInteger", [] { return NewCounter()->Call("add", "1"); }, NativeError::BadArguments,
     "argument 1 must be int"},
    {"DoubleForInteger", [] { return NewCounter()->Call("add", 1.5); }, NativeError::BadArguments,
     "argument 1 must be int"},
    {"IntegerOutOfRange", [] { return NewCounter()->Call("add", int64_t{1} << 40); },
     NativeError::BadArguments, "argument 1 must be int"},
    {"SecondArgumentWrong", [] { return NewCounter()->Call("describe", "n", 1); },
     NativeError::BadArguments, "argument 2 must be bool"},
    {"ObjectOfAnotherClass",
     [] {
         // Converted to the base pointer first, so that what reaches the bridge is an ordinary
         // object handle and the class is checked at run time.
         return NativeClass(Counter::kName)
             .CallStatic("valueOf", NativeObjectPtr(std::make_shared<Other>()));
     },
     NativeError::BadArguments, "argument 1 must be object"},
    {"ConstructorArguments", [] { return NativeClass(Counter::kName).New(Args("five")); },
     NativeError::BadArguments, "<init>"},
    {"NativeSideThrows", [] { return NativeClass(Counter::kName).CallStatic("throws"); },
     NativeError::Failed, "disk on fire"},
    {"NativeSideRefuses", [] { return NativeClass(Counter::kName).CallStatic("refuses"); },
     NativeError::Failed, "not today"},
    {"CallOnNull", [] { return NativeClass(Counter::kName).CallStatic("nothing").Call("f"); },
     NativeError::NullObject, "a null object"},
    {"CallOnNumber", [] { return NativeClass(Counter::kName).GetStatic("LIMIT").Get("x"); },
     NativeError::NullObject, "int 100"},
    {"ChainKeepsFirstFailure",
     [] { return NativeClass("test.bridge.Missing").GetStatic("instance").Call("f"); },
     NativeError::ClassNotFound, "test.bridge.Missing.instance"},
    {"ObjectWithoutClass", [] { return NativeArray::Make("java.lang.String")->Call("length"); },
     NativeError::MethodNotFound, "java.lang.String[].length"},
};

// NativeBridgeTest already derives from Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class NativeBridgeFailureTest : public NativeBridgeTest,
                                public ::testing::WithParamInterface<FailureCase> {};

TEST_P(NativeBridgeFailureTest, FailsWithItsKindAndNeverThrows) {
    const FailureCase& c = GetParam();
    NativeResult r;
    // The result is assigned inside the macro, so an exception such as the one from `throws` would
    // be reported here if the bridge let it out.
    ASSERT_NO_THROW(r = c.call());
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(static_cast<bool>(r));
    // Compared as text so that a mismatch prints the names of the kinds. The std::string makes it
    // a comparison of contents and not of pointers.
    EXPECT_EQ(ToString(r.error), std::string(ToString(c.expected)));
    EXPECT_NE(r.message.find(c.messageHas), std::string::npos) << r.message;
    // Every typed read of a failure answers nothing.
    EXPECT_EQ(r.AsInt(), std::nullopt);
    EXPECT_EQ(r.AsString(), std::nullopt);
    EXPECT_EQ(r.AsObject(), nullptr);
    // Null is a successful answer. A failure is not null, so the two can be told apart.
    EXPECT_FALSE(r.IsNull());
}

INSTANTIATE_TEST_SUITE_P(Kinds, NativeBridgeFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NativeBridgeTest, AFailureIsLoggedOncePerKindAndPlace) {
    BillowTest::LogCapture log;
    // What was logged is remembered beyond one call, so this test asks for names that the other
    // tests here do not use.
    NativeClass missing("test.bridge.LoggedOnce");
    for (int i = 0; i < 3; ++i) missing.CallStatic("f");
    NativeClass cls(Counter::kName);
    for (int i = 0; i < 3; ++i) cls.CallStatic("loggedOnceMissing");
    for (int i = 0; i < 3; ++i) cls.CallStatic("twice", "loggedOnce");
    // Another member of a class already reported as missing adds no line. The eleven calls in this
    // test leave three warnings.
    for (int i = 0; i < 2; ++i) NativeClass("test.bridge.LoggedOnce").GetStatic("x");
    // The missing class (once, whatever is asked of it), the missing method, the bad arguments.
    std::vector<std::string> warnings;
    // Other parts of the program may warn too, so only lines about test classes are counted. They
    // stay in the order in which each failure first happened.
    for (auto& w : log.OfLevel(Engine::LogLevel::Warning))
        if (w.find("test.bridge.") != std::string::npos) warnings.push_back(w);
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].find("ClassNotFound"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("MethodNotFound"), std::string::npos) << warnings[1];
    EXPECT_NE(warnings[2].find("BadArguments"), std::string::npos) << warnings[2];
}

TEST_F(NativeBridgeTest, RegistrationIsRefusedTwiceAndUndoneByTheScope) {
    EXPECT_FALSE(NativeBridge::Register(CounterClass()));
    EXPECT_FALSE(NativeBridge::Register(nullptr));
    {
        // Lives until the end of the block, and its destructor removes the class again.
        ScopedNativeClass temp(NativeClassBuilder<>("test.bridge.Temporary")
                                   .StaticMethod("one", [] { return 1; })
                                   .Build());
        ASSERT_TRUE(temp.registered());
        NativeClass held("test.bridge.Temporary");
        EXPECT_EQ(held.CallStatic("one").AsInt(), 1);
        EXPECT_TRUE(NativeBridge::Unregister("test.bridge.Temporary"));
        // A handle made before keeps its class, like a global reference.
        EXPECT_EQ(held.CallStatic("one").AsInt(), 1);
        // Only handles made earlier still reach the class. A new one looks the name up and finds
        // nothing.
        EXPECT_FALSE(NativeClass("test.bridge.Temporary").exists());
        // The freed name can be taken again at once, here by an empty definition that the scope
        // did not make.
        ASSERT_TRUE(NativeBridge::Register(NativeClassBuilder<>("test.bridge.Temporary").Build()));
    }
    // The scope has removed the replacement as well, so it goes by the name and not by the
    // definition it registered.
    EXPECT_EQ(NativeBridge::Find("test.bridge.Temporary"), nullptr);
}

TEST_F(NativeBridgeTest, CallsFromManyThreadsWhileClassesComeAndGo) {
    auto shared = NativeClass(Counter::kName).New(Args(0)).AsObject();
    ASSERT_TRUE(shared);
    std::atomic<bool> stop{false};
    // Four names take turns, and each class is gone before the next round begins, so the set of
    // registered classes keeps changing while the other threads look up Counter.
    std::thread churn([&] {
        for (int i = 0; !stop; ++i) {
            std::string name = "test.bridge.Churn" + std::to_string(i % 4);
            ScopedNativeClass c(
                NativeClassBuilder<>(name).StaticMethod("f", [] { return 1; }).Build());
            NativeClass(name).CallStatic("f");
        }
    });
    constexpr int kThreads = 8, kCalls = 2000;
    // Workers only count mismatches, and the check is made once on the main thread after all have
    // ended.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            NativeClass cls(Counter::kName);
            for (int i = 0; i < kCalls; ++i) {
                // Every thread uses numbers of its own, so an answer mixed up between threads
                // would be noticed: thread 3 at i = 5 sends 6005 and expects 12010. The largest
                // answer is 2 x 15999 = 31998, well within an int.
                if (cls.CallStatic("twice", t * kCalls + i).AsInt() != 2 * (t * kCalls + i))
                    ++wrong;
                if (NativeClass(Counter::kName).GetStatic("LIMIT").AsInt() != 100) ++wrong;
                // Failing calls run alongside the successful ones, so the failure path is put
                // under the same load.
                if (cls.CallStatic("thrice").error != NativeError::MethodNotFound) ++wrong;
                if (!shared->Get("value").ok()) ++wrong;
            }
        });
    // The workers are joined before `stop` is set, so classes come and go for as long as they run.
    for (auto& t : threads) t.join();
    stop = true;
    churn.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(NativeBridgeTest, AProxyCalledFromANativeThreadHandsWorkToTheMainThread) {
    // Reset first, then bind, so the queue starts empty and this thread is the one it takes for
    // the main thread.
    Engine::MainThreadQueue::Reset();
    Engine::MainThreadQueue::BindMainThread();
    // Neither this nor `onMain` needs a lock: only the posted work touches them, and it runs on
    // this thread during Drain.
    std::vector<std::string> delivered;
    bool onMain = true;
    auto listener = NativeProxy::Make(
        "test.bridge.Listener", [&](std::string_view method, const NativeArgs& args) {
            if (method != "onEvent")
                return NativeResult::Fail(NativeError::MethodNotFound, "not implemented");
            std::string text = std::get<std::string>(args.at(0));
            // The text is captured by value because the arguments may be gone by the time the work
            // runs. The variables captured by reference live until after Drain.
            Engine::MainThreadQueue::Post([&, text] {
                onMain = onMain && Engine::MainThreadQueue::IsMainThread();
                delivered.push_back(text);
            });
            return NativeResult::Ok();
        });
    ASSERT_EQ(listener->interfaceName(), "test.bridge.Listener");
    NativeResult unknown;
    // `unknown` is written on this thread and read only after join, which makes the value visible
    // to the main thread.
    std::thread native([&] {
        listener->Call("onEvent", "shown");
        listener->Call("onEvent", "closed");
        unknown = listener->Call("onOther");
    });
    native.join();
    // A failure returned by the handler reaches the caller unchanged.
    EXPECT_EQ(unknown.error, NativeError::MethodNotFound);
    // Both events have been posted by now, yet nothing is delivered until the main thread drains
    // the queue.
    EXPECT_TRUE(delivered.empty());
    Engine::MainThreadQueue::Drain();
    EXPECT_EQ(delivered, (std::vector<std::string>{"shown", "closed"}));
    EXPECT_TRUE(onMain);
    Engine::MainThreadQueue::Reset();
}

}  // namespace
