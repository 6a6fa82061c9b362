// The COM object base: live-object counting, the non-delegating IUnknown,
// aggregation and GetInterface.
#include "base/ComObjectBase.h"

#include "support/ComTesting.h"
#include "support/FakeOuterUnknown.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace corvane;

namespace {

// An interface of the tests' own, so that a derived object has something to add.
constexpr IID IID_ITestValue = {0x8A3C55E2, 0x61B0, 0x4C2D, {0x9E, 0x17, 0x40, 0x22, 0xB5, 0x6A, 0x0C, 0x31}};
// Distinct from IID_ITestValue and not matched by ValueObject's NonDelegatingQueryInterface, so
// the tests expect every query for it to be refused.
constexpr IID IID_INotAnswered = {0x8A3C55E3, 0x61B0, 0x4C2D, {0x9E, 0x17, 0x40, 0x22, 0xB5, 0x6A, 0x0C, 0x31}};

// A minimal interface on IUnknown with one method, so a pointer obtained through QueryInterface
// can be called and its answer of 42 checked.
struct ITestValue : IUnknown {
    virtual int STDMETHODCALLTYPE Value() = 0;

protected:
    // Protected and non-virtual, so nothing deletes through an ITestValue pointer and lifetime
    // goes only through Release.
    ~ITestValue() = default;
};

// A small derived object in the shape every module object has: one interface whose
// IUnknown methods go to the owner, and a NonDelegatingQueryInterface that adds it.
class ValueObject : public ComObjectBase, public ITestValue {
public:
    // outer goes to the base as the owner: with nullptr the object is its own owner, and with a
    // non-null pointer it is aggregated. destructions, when given, lets a test see exactly when
    // the object is deleted.
    explicit ValueObject(IUnknown* outer, int* destructions = nullptr)
        : ComObjectBase(nullptr, outer), destructions(destructions)
    {
    }
    ~ValueObject() override
    {
        // Counting here shows how many times this object's destructor ran, which the live count
        // alone cannot show for one object.
        if (destructions != nullptr) ++*destructions;
    }

    // A null ppv skips the match and reaches the base, which the tests expect to return E_POINTER.
    // Every other IID also goes to the base, which answers IUnknown.
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv != nullptr && IsEqualGUID(riid, IID_ITestValue))
            return GetInterface(static_cast<ITestValue*>(this), ppv);
        return ComObjectBase::NonDelegatingQueryInterface(riid, ppv);
    }
    // All three IUnknown methods of ITestValue go to Owner(). That is the object itself when
    // unaggregated and the outer object when aggregated, so an aggregated interface counts and
    // answers as the outer identity.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        return Owner()->QueryInterface(riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return Owner()->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return Owner()->Release(); }
    // A fixed value that the aggregation test checks to prove the pointer it got really reaches
    // this object.
    int STDMETHODCALLTYPE Value() override { return 42; }

private:
    // Not owned and may be null, in which case destruction is not counted.
    int* destructions;
};

// Takes and drops a reference on itself while being destroyed, as a destructor that
// hands itself to a helper would.
class SelfReferencingObject : public ComObjectBase {
public:
    explicit SelfReferencingObject(int* destructions) : ComObjectBase(nullptr, nullptr), destructions(destructions) {}
    // Takes and drops a reference after its count has already reached zero. The test expects this
    // second drop to zero not to delete the object again.
    ~SelfReferencingObject() override
    {
        // Counted before the self-reference, so a second destruction would show as 2.
        ++*destructions;
        NonDelegatingAddRef();
        NonDelegatingRelease();
    }

private:
    int* destructions;
};

class ComObjectBaseTest : public LiveObjectTest {};

TEST_F(ComObjectBaseTest, FirstAddRefReturnsOneAndLastReleaseDestroysTheObject)
{
    // A baseline, because other objects may already be alive; only differences are compared.
    const LONG before = LiveObjectCount();
    int destructions = 0;
    // The live count rises at construction, before any reference is taken, and the reference count
    // starts at zero.
    auto* object = new ValueObject(nullptr, &destructions);
    EXPECT_EQ(before + 1, LiveObjectCount());

    // The count goes 0 -> 1 -> 2 -> 1 -> 0, and only the step to zero deletes.
    EXPECT_EQ(1u, object->NonDelegatingAddRef());
    EXPECT_EQ(2u, object->NonDelegatingAddRef());
    EXPECT_EQ(1u, object->NonDelegatingRelease());
    EXPECT_EQ(0, destructions);
    EXPECT_EQ(0u, object->NonDelegatingRelease());

    EXPECT_EQ(1, destructions);
    EXPECT_EQ(before, LiveObjectCount());
}

TEST_F(ComObjectBaseTest, CountedObjectsRaiseAndLowerTheLiveCountAcrossCopies)
{
    // CountedObject alone, to show that copy construction raises the live count too: two objects
    // give +2, and both destructors lower it again.
    struct Plain : CountedObject {};
    const LONG before = LiveObjectCount();
    {
        Plain first;
        Plain copy(first);
        EXPECT_EQ(before + 2, LiveObjectCount());
    }
    EXPECT_EQ(before, LiveObjectCount());
}

TEST_F(ComObjectBaseTest, QueryInterfaceAnswersIUnknownAndItsOwnInterfacesOnly)
{
    auto* object = new ValueObject(nullptr);
    // The test's one reference. CheckInterface must give back every reference it takes, so the
    // count is still 1 afterwards.
    object->NonDelegatingAddRef();

    CheckInterface(object->NonDelegatingUnknown(), IID_IUnknown, true);
    CheckInterface(object->NonDelegatingUnknown(), IID_ITestValue, true);
    CheckInterface(object->NonDelegatingUnknown(), IID_INotAnswered, false);
    // Through ITestValue the query goes via Owner(), which for an unaggregated object reaches the
    // same NonDelegatingQueryInterface.
    CheckInterface(static_cast<ITestValue*>(object), IID_IUnknown, true);
    CheckInterface(static_cast<ITestValue*>(object), IID_INotAnswered, false);
    EXPECT_EQ(1u, RefCount(object->NonDelegatingUnknown()));

    object->NonDelegatingRelease();
}

TEST_F(ComObjectBaseTest, QueryInterfaceWithNullOutPointerReturnsEPointer)
{
    auto* object = new ValueObject(nullptr);
    object->NonDelegatingAddRef();

    // A null out pointer is refused whether or not the IID is known, and no reference is taken.
    EXPECT_EQ(E_POINTER, object->NonDelegatingQueryInterface(IID_IUnknown, nullptr));
    EXPECT_EQ(E_POINTER, object->NonDelegatingQueryInterface(IID_INotAnswered, nullptr));
    EXPECT_EQ(1u, RefCount(object->NonDelegatingUnknown()));

    object->NonDelegatingRelease();
}

TEST_F(ComObjectBaseTest, EveryInterfaceOfAnUnaggregatedObjectShowsOneIdentity)
{
    auto* object = new ValueObject(nullptr);
    // Unaggregated, so the non-delegating unknown is also the owner and therefore the object's
    // identity.
    IUnknown* identity = object->NonDelegatingUnknown();
    identity->AddRef();
    EXPECT_EQ(identity, object->Owner());

    auto* value = QueryAs<ITestValue>(identity, IID_ITestValue);
    ASSERT_NE(nullptr, value);
    // value's AddRef went to the same count: 1 + 1 = 2.
    EXPECT_EQ(2u, RefCount(identity));
    IUnknown* unknown = QueryAs<IUnknown>(value, IID_IUnknown);
    EXPECT_EQ(identity, unknown);
    EXPECT_EQ(4u, value->AddRef());  // 1 + value + unknown + this one: counted on the object
    EXPECT_EQ(3u, value->Release());
    unknown->Release();
    value->Release();

    // Dropping the last reference through the identity deletes the object and returns 0.
    EXPECT_EQ(0u, identity->Release());
}

TEST_F(ComObjectBaseTest, AggregatedObjectForwardsItsInterfacesToTheOuterObject)
{
    // The controlling unknown, on the stack. Its own count starts at 1, and it keeps the inner
    // object's reference in inner.
    FakeOuterUnknown outer;
    auto* object = new ValueObject(&outer);
    IUnknown* inner = object->NonDelegatingUnknown();
    // The only reference on the inner object's own count, and it belongs to the outer.
    inner->AddRef();
    outer.inner = inner;
    EXPECT_EQ(&outer, object->Owner());

    // The outer object hands out the inner interface, whose AddRef already counted on the outer.
    auto* value = QueryAs<ITestValue>(&outer, IID_ITestValue);
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(42, value->Value());
    // The forwarded AddRef landed on the outer (1 + 1 = 2), while the inner count stays at 1.
    EXPECT_EQ(2u, outer.references);
    EXPECT_EQ(1u, RefCount(inner));

    // Asking the inner interface for IUnknown gives the outer identity.
    IUnknown* identity = QueryAs<IUnknown>(value, IID_IUnknown);
    EXPECT_EQ(static_cast<IUnknown*>(&outer), identity);
    EXPECT_EQ(3u, outer.references);
    identity->Release();

    // The non-delegating unknown still answers with the inner identity.
    IUnknown* innerIdentity = QueryAs<IUnknown>(inner, IID_IUnknown);
    EXPECT_EQ(inner, innerIdentity);
    innerIdentity->Release();

    value->Release();
    EXPECT_EQ(1u, outer.references);
    // The outer's reference was the last on the inner count, so dropping it deletes the object.
    EXPECT_EQ(0u, inner->Release());
}

TEST_F(ComObjectBaseTest, ReferenceTakenAndDroppedByTheDestructorDoesNotDestroyTwice)
{
    const LONG before = LiveObjectCount();
    int destructions = 0;
    auto* object = new SelfReferencingObject(&destructions);
    object->NonDelegatingAddRef();
    // The destructor's own AddRef/Release pair must not run the destructor again, and the live
    // count returns to the baseline.
    EXPECT_EQ(0u, object->NonDelegatingRelease());
    EXPECT_EQ(1, destructions);
    EXPECT_EQ(before, LiveObjectCount());
}

TEST_F(ComObjectBaseTest, ReferenceCountsFromManyThreadsLoseNoStep)
{
    int destructions = 0;
    auto* object = new ValueObject(nullptr, &destructions);
    // The test's reference keeps the count at 1 or more throughout, so no thread's Release may
    // reach zero.
    object->NonDelegatingAddRef();

    // Holds the threads until all are made, so their loops start together and their steps overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            while (!go) std::this_thread::yield();
            // 4 × 20,000 balanced pairs. Any lost step would leave the count other than 1 or
            // delete the object early.
            for (int i = 0; i < 20000; ++i) {
                object->NonDelegatingAddRef();
                object->NonDelegatingRelease();
            }
        });
    go = true;
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(0, destructions);
    EXPECT_EQ(1u, RefCount(object->NonDelegatingUnknown()));
    object->NonDelegatingRelease();
    EXPECT_EQ(1, destructions);
}

// The fake's count starts at 1. A null out pointer leaves it there, while success stores the
// pointer and AddRefs through it, giving 2.
TEST(GetInterface, RefusesANullOutPointerAndOtherwiseCountsThroughTheGivenInterface)
{
    FakeOuterUnknown unknown;
    EXPECT_EQ(E_POINTER, GetInterface(&unknown, nullptr));
    EXPECT_EQ(1u, unknown.references);

    void* out = nullptr;
    EXPECT_EQ(S_OK, GetInterface(&unknown, &out));
    EXPECT_EQ(static_cast<IUnknown*>(&unknown), out);
    EXPECT_EQ(2u, unknown.references);
}

}  // namespace
