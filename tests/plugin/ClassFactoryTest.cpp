// The library's class objects: factories by class id, object creation through them,
// and the unload decision from live objects and server locks.
#include "base/ClassFactory.h"
#include "base/ComObjectBase.h"
#include "plugin/ClassTable.h"
#include "base/ModuleServer.h"

#include "plugin/CrossFeedFilter.h"
#include "panel/CBrivoPropPage.h"
#include "platform/dshow.h"
#include "support/ComTesting.h"
#include "support/FakeOuterUnknown.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// A class id that is not in the table, used to see that Find returns null and that
// ModuleGetClassObject refuses it with CLASS_E_CLASSNOTAVAILABLE.
constexpr CLSID unknownClass = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

// Built on LiveObjectTest, whose LiveObjectCount the refusal test compares against to show that no
// object is left behind.
class ClassFactoryTest : public LiveObjectTest {};

// Returns the factory for one class, holding one reference that the caller must Release. When the
// call fails, EXPECT_EQ records it and the result is whatever out holds, so callers assert that it
// is not null before using it.
IClassFactory* FactoryFor(REFCLSID classId)
{
    void* out = nullptr;
    EXPECT_EQ(S_OK, ModuleGetClassObject(BrivoClasses(), classId, IID_IClassFactory, &out));
    return static_cast<IClassFactory*>(out);
}

TEST_F(ClassFactoryTest, ClassTableHoldsTheFilterAndItsPageInOrder)
{
    // ASSERT rather than EXPECT: with any other count the test stops here, so it never reads
    // classTemplates[1] from a table that does not have it.
    ASSERT_EQ(2, classTemplateCount);
    EXPECT_TRUE(SameGuid(CLSID_CrossFeedFilter, *classTemplates[0].classId));
    EXPECT_TRUE(SameGuid(CLSID_BrivoPropPage, *classTemplates[1].classId));
    // Only the filter's entry carries registration data; the page's entry has none.
    EXPECT_NE(nullptr, classTemplates[0].registration);
    EXPECT_EQ(nullptr, classTemplates[1].registration);
    // Find returns the address of the table entry itself, so the comparison is by pointer, not by
    // contents.
    EXPECT_EQ(&classTemplates[1], BrivoClasses().Find(CLSID_BrivoPropPage));
    EXPECT_EQ(nullptr, BrivoClasses().Find(unknownClass));
}

TEST_F(ClassFactoryTest, GetClassObjectAnswersEachCaseWithItsResult)
{
    struct Case {
        const char* what;
        const CLSID* classId;
        const IID* iid;
        HRESULT expected;
        bool outWritten;
    };
    const Case cases[] = {
        {"filter as IUnknown", &CLSID_CrossFeedFilter, &IID_IUnknown, S_OK, true},
        {"filter as IClassFactory", &CLSID_CrossFeedFilter, &IID_IClassFactory, S_OK, true},
        {"page as IClassFactory", &CLSID_BrivoPropPage, &IID_IClassFactory, S_OK, true},
        {"filter as IBaseFilter", &CLSID_CrossFeedFilter, &IID_IBaseFilter, E_NOINTERFACE, false},
        {"unknown class", &unknownClass, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sentinel is not null, so the test can tell a refusal that leaves out alone from one
        // that writes null into it; every refusal here must leave out untouched.
        void* const untouched = reinterpret_cast<void*>(0x1);
        void* out = untouched;
        EXPECT_EQ(c.expected, ModuleGetClassObject(BrivoClasses(), *c.classId, *c.iid, &out));
        if (c.outWritten) {
            ASSERT_NE(untouched, out);
            // A count of 0 after one Release shows that the caller held the only reference to the
            // object it was given.
            EXPECT_EQ(0u, static_cast<IClassFactory*>(out)->Release());
        } else {
            EXPECT_EQ(untouched, out);
        }
    }
}

TEST_F(ClassFactoryTest, EachCallGivesADistinctFactoryThatKeepsTheLibraryLoaded)
{
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(S_OK, ModuleGetClassObject(BrivoClasses(), CLSID_CrossFeedFilter, IID_IUnknown, &first));
    ASSERT_EQ(S_OK, ModuleGetClassObject(BrivoClasses(), CLSID_CrossFeedFilter, IID_IClassFactory, &second));
    // Each call makes a new object, whichever interface was asked for.
    EXPECT_NE(first, second);
    // While either factory lives, ModuleCanUnloadNow answers S_FALSE; S_OK comes only after both
    // are released.
    EXPECT_EQ(S_FALSE, ModuleCanUnloadNow());
    EXPECT_EQ(0u, static_cast<IClassFactory*>(first)->Release());
    EXPECT_EQ(S_FALSE, ModuleCanUnloadNow());
    EXPECT_EQ(0u, static_cast<IClassFactory*>(second)->Release());
    EXPECT_EQ(S_OK, ModuleCanUnloadNow());
}

TEST_F(ClassFactoryTest, LockServerHoldsTheLibraryUntilUnlocked)
{
    IClassFactory* factory = FactoryFor(CLSID_CrossFeedFilter);
    ASSERT_NE(nullptr, factory);
    // The lock outlives the factory that took it, so the module stays loaded after that factory is
    // released.
    EXPECT_EQ(S_OK, factory->LockServer(TRUE));
    factory->Release();
    EXPECT_EQ(S_FALSE, ModuleCanUnloadNow());
    // A second, separate factory removes the lock, so the lock count belongs to the module and not
    // to one factory.
    factory = FactoryFor(CLSID_CrossFeedFilter);
    EXPECT_EQ(S_OK, factory->LockServer(FALSE));
    factory->Release();
    EXPECT_EQ(S_OK, ModuleCanUnloadNow());
}

TEST_F(ClassFactoryTest, FactoryAnswersOnlyItsTwoInterfaces)
{
    IClassFactory* factory = FactoryFor(CLSID_CrossFeedFilter);
    ASSERT_NE(nullptr, factory);
    CheckInterface(factory, IID_IUnknown, true);
    CheckInterface(factory, IID_IClassFactory, true);
    CheckInterface(factory, IID_IBaseFilter, false);
    // A null out pointer is refused with E_POINTER rather than written through.
    EXPECT_EQ(E_POINTER, factory->QueryInterface(IID_IUnknown, nullptr));
    EXPECT_EQ(0u, factory->Release());
}

TEST_F(ClassFactoryTest, CreatesAFilterHeldOnlyByTheCaller)
{
    IClassFactory* factory = FactoryFor(CLSID_CrossFeedFilter);
    ASSERT_NE(nullptr, factory);
    IBaseFilter* filter = nullptr;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)));
    // Here the filter and the factory are both alive; unloading is allowed only once both are
    // released.
    EXPECT_EQ(S_FALSE, ModuleCanUnloadNow());
    CLSID classId = {};
    EXPECT_EQ(S_OK, filter->GetClassID(&classId));
    EXPECT_TRUE(SameGuid(CLSID_CrossFeedFilter, classId));
    EXPECT_EQ(0u, filter->Release());
    factory->Release();
    EXPECT_EQ(S_OK, ModuleCanUnloadNow());
}

TEST_F(ClassFactoryTest, CreateInstanceRefusalsLeaveNoObjectBehind)
{
    FakeOuterUnknown outer;
    struct Case {
        const char* what;
        IUnknown* outer;
        const IID* iid;
        bool nullOut;
        HRESULT expected;
    };
    // A request for any interface other than IUnknown, made together with an outer object, is
    // refused. A request for an interface the filter lacks fails even without an outer object.
    const Case cases[] = {
        {"null out", nullptr, &IID_IBaseFilter, true, E_POINTER},
        {"aggregated as IClassFactory", &outer, &IID_IClassFactory, false, E_NOINTERFACE},
        {"aggregated as IBaseFilter", &outer, &IID_IBaseFilter, false, E_NOINTERFACE},
        {"interface the filter lacks", nullptr, &IID_IClassFactory, false, E_NOINTERFACE},
    };
    IClassFactory* factory = FactoryFor(CLSID_CrossFeedFilter);
    ASSERT_NE(nullptr, factory);
    // This baseline already counts the factory, so each refusal must leave the count exactly where
    // it was: no half-built object survives.
    const LONG liveWithFactory = LiveObjectCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        void* out = nullptr;
        EXPECT_EQ(c.expected, factory->CreateInstance(c.outer, *c.iid, c.nullOut ? nullptr : &out));
        // Even a refusal writes null into out rather than leaving it unset; the null-out case
        // never writes at all.
        EXPECT_EQ(nullptr, out);
        EXPECT_EQ(liveWithFactory, LiveObjectCount());
    }
    factory->Release();
}

TEST_F(ClassFactoryTest, AggregatedFilterIsHandedOutAsItsOwnIdentity)
{
    FakeOuterUnknown outer;
    IClassFactory* factory = FactoryFor(CLSID_CrossFeedFilter);
    ASSERT_NE(nullptr, factory);
    IUnknown* inner = nullptr;
    // An aggregated creation asks for IUnknown and gets the inner object's own unknown, not a copy
    // of the outer pointer.
    ASSERT_EQ(S_OK, factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)));
    ASSERT_NE(nullptr, inner);
    EXPECT_NE(static_cast<IUnknown*>(&outer), inner);
    // The inner object's own count drops to 0 here; the outer fake is not what keeps it alive.
    EXPECT_EQ(0u, inner->Release());
    factory->Release();
}

TEST_F(ClassFactoryTest, CreatesThePropertyPage)
{
    IClassFactory* factory = FactoryFor(CLSID_BrivoPropPage);
    ASSERT_NE(nullptr, factory);
    IUnknown* page = nullptr;
    // The page is created without an outer object and asked only for IUnknown.
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&page)));
    EXPECT_EQ(0u, page->Release());
    factory->Release();
}

}  // namespace
