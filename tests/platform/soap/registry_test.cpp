/*
 * Tests the options text and the two registries of the SOAP layer. Options are written as
 * [Name="value", ...], and the same syntax is taken by the method, parameter and member
 * registrations. The invokable registry is asked for the SOAP action, return element and entries
 * of an interface's operations, the remotable registry for the XML names of types. Registration
 * goes from the whole to its parts: an interface or class has to be known before details are added
 * to it. Both registries are shared through instance(), so the fixtures clear them after each
 * test.
 */
#include <invokableregistry.h>
#include <optionstext.h>
#include <remotabletyperegistry.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vorta::soap;

namespace {

TEST(OptionsText, FormatsAndParsesPairs)
{
    struct Case {
        const char* name;
        OptionsText::Pairs pairs;
        QString text;
    };
    // Each case runs in both directions, so format() and parse() have to be inverses, and the
    // order of the pairs counts. No pairs correspond to an empty text, not to "[]".
    const Case cases[] = {
        {"empty", {}, QString()},
        {"one pair", {{"ReturnName", "InsereSMPResult"}}, R"([ReturnName="InsereSMPResult"])"},
        {"two pairs",
         {{"Namespace", "urn:x"}, {"ArrayItemName", "int"}},
         R"([Namespace="urn:x", ArrayItemName="int"])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OptionsText::format(c.pairs), c.text);
        EXPECT_EQ(OptionsText::parse(c.text), c.pairs);
    }
    EXPECT_EQ(OptionsText::value(R"([Namespace="urn:x", ArrayItemName="int"])", "ArrayItemName"), "int");
    // A missing name gives a null string, which isNull() tells apart from a value that is present
    // but empty.
    EXPECT_TRUE(OptionsText::value(R"([Namespace="urn:x"])", "ArrayItemName").isNull());
}

TEST(OptionsText, RejectsMalformedText)
{
    // In turn: no brackets, no closing bracket, a value without quotes, brackets with nothing in
    // them, and no comma between pairs.
    for (const char* bad : {"ReturnName=\"x\"", "[ReturnName=\"x\"", "[ReturnName=x]", "[]", "[A=\"1\" B=\"2\"]"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(OptionsText::parse(QString::fromLatin1(bad)), std::invalid_argument);
    }
}

class InvokableRegistryTest : public ::testing::Test {
protected:
    // Registers one interface with two contrasting operations: Buy has an input parameter and a
    // Bool result, Ping has neither. m_info is a member so that tests can use its GUID and try to
    // register it again.
    void SetUp() override
    {
        m_info.name = "IShop";
        m_info.guid = QUuid::fromString(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
        OperationInfo buy{
            "Buy", {{"item", TypeRef::of(ValueKind::Text), ParamMode::In}}, TypeRef::of(ValueKind::Bool), true};
        OperationInfo ping{"Ping", {}, std::nullopt, true};
        m_info.operations = {buy, ping};
        registry().registerInterface(m_info, "ShopModule", "http://shop/", "utf-8");
    }
    void TearDown() override { registry().clear(); }
    static InvokableRegistry& registry() { return InvokableRegistry::instance(); }

    InterfaceInfo m_info;
};

TEST_F(InvokableRegistryTest, DefaultsToRpcWithoutActionAndReturnNamedReturn)
{
    const auto* reg = registry().find("IShop");
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg->style, InvokeStyle::Rpc);
    EXPECT_EQ(reg->module, "ShopModule");
    EXPECT_EQ(registry().findByGuid(m_info.guid), reg);
    // Comparing with QString() accepts an empty string as well as a null one.
    EXPECT_EQ(registry().soapActionFor("IShop", "Buy"), QString());
    EXPECT_EQ(registry().returnElementName("IShop", "Buy"), "return");
}

TEST_F(InvokableRegistryTest, FillsTheOperationNameIntoTheSoapAction)
{
    registry().registerDefaultSoapAction("IShop", "http://shop/IShop/%operationName%");
    EXPECT_EQ(registry().soapActionFor("IShop", "Buy"), "http://shop/IShop/Buy");
    // The external name takes the place of the operation's own name in the pattern. Buy has no
    // method entry and so keeps its own: .../Buy, but .../PingExternal.
    registry().registerMethodInfo("IShop", "Ping", "PingExternal", QString(), 0);
    EXPECT_EQ(registry().soapActionFor("IShop", "Ping"), "http://shop/IShop/PingExternal");
}

TEST_F(InvokableRegistryTest, KeepsMethodAndParameterEntries)
{
    registry().registerInvokeOptions("IShop", InvokeStyle::Document);
    registry().registerMethodInfo("IShop", "Buy", QString(), R"([ReturnName="BuyResult"])", 5);
    registry().registerParamInfo("IShop", "Buy", "item", QString(), QString(), 4);
    // BuyResult is not a declared parameter of Buy but the return name given by the method options
    // two lines up, so the method has to be registered first.
    registry().registerParamInfo("IShop", "Buy", "BuyResult", QString(), R"([Namespace="urn:r"])", 4);
    EXPECT_EQ(registry().find("IShop")->style, InvokeStyle::Document);
    EXPECT_EQ(registry().returnElementName("IShop", "Buy"), "BuyResult");
    ASSERT_NE(registry().paramEntry("IShop", "Buy", "BuyResult"), nullptr);
    EXPECT_EQ(registry().paramEntry("IShop", "Buy", "BuyResult")->options, R"([Namespace="urn:r"])");
    EXPECT_EQ(registry().paramEntry("IShop", "Buy", "item")->flags, 4u);
    // Parameter entries belong to one operation: Ping has no "item", and the lookup answers null
    // instead of throwing.
    EXPECT_EQ(registry().paramEntry("IShop", "Ping", "item"), nullptr);
    // Sequence numbers grow in the order of registration, across method and parameter entries.
    EXPECT_LT(registry().methodEntry("IShop", "Buy")->sequence,
              registry().paramEntry("IShop", "Buy", "item")->sequence);
}

TEST_F(InvokableRegistryTest, RejectsWhatItDoesNotKnow)
{
    // An interface can be registered once, even if the second attempt names another module.
    EXPECT_THROW(registry().registerInterface(m_info, "Other", "x", "y"), std::invalid_argument);
    EXPECT_THROW(registry().registerDefaultSoapAction("INone", "x"), std::invalid_argument);
    EXPECT_THROW(registry().registerMethodInfo("IShop", "Sell", QString(), QString(), 0), std::invalid_argument);
    EXPECT_THROW(registry().registerParamInfo("IShop", "Buy", "price", QString(), QString(), 0), std::invalid_argument);
    // The options text is checked when it is registered, not when it is first read. This one lacks
    // brackets and quotes.
    EXPECT_THROW(registry().registerMethodInfo("IShop", "Buy", QString(), "ReturnName=x", 0), std::invalid_argument);
    // Asking for the action of an unknown operation throws, unlike paramEntry(), which returns
    // null.
    EXPECT_THROW(registry().soapActionFor("IShop", "Sell"), std::invalid_argument);
}

TEST_F(InvokableRegistryTest, UnregistersByModule)
{
    InterfaceInfo other{"IOther", QUuid(), {}};
    registry().registerInterface(other, "OtherModule", "urn:o", "");
    // Removes what was registered under that module name and leaves the other module's interface
    // in place.
    registry().unregisterModule("ShopModule");
    ASSERT_EQ(registry().interfaces().size(), 1);
    EXPECT_EQ(registry().interfaces().first()->info->name, "IOther");
}

class RemotableTypeRegistryTest : public ::testing::Test {
protected:
    void TearDown() override { registry().clear(); }
    static RemotableTypeRegistry& registry() { return RemotableTypeRegistry::instance(); }
};

TEST_F(RemotableTypeRegistryTest, ResolvesXmlTypeNames)
{
    auto item = TypeInfo::makeClass("M", "Item3");
    item->addMember({"Code", TypeRef::of(ValueKind::Int32), MemberFlag::Optional});
    // A class with item as its parent and no members of its own. This is what makes it an element
    // class, in contrast to derived, which adds Extra.
    auto element = TypeInfo::makeClass("M", "Item2", item.get());
    auto lonely = TypeInfo::makeClass("M", "Lonely");
    auto derived = TypeInfo::makeClass("M", "Derived", item.get());
    derived->addMember({"Extra", TypeRef::of(ValueKind::Text)});
    auto foreignElement = TypeInfo::makeClass("M", "Foreign", item.get());
    auto array = TypeInfo::makeArray("M", "ArrayOfItem2", TypeRef::to(item.get()));
    // The last two arguments are the internal and the external name. Item3 is therefore known in
    // XML as Item.
    registry().registerClass(item.get(), "urn:a", "Item3", "Item");
    registry().registerClass(element.get(), "urn:a", "Item2", QString());
    registry().registerClass(lonely.get(), "urn:a", "Lonely", QString());
    registry().registerClass(derived.get(), "urn:a", "Derived", QString());
    registry().registerClass(foreignElement.get(), "urn:b", "Foreign", QString());
    registry().registerType(array.get(), "urn:a", "ArrayOfItem2", "ArrayOfItem");

    struct Case {
        const TypeInfo* type;
        XmlTypeName expected;
    };
    const Case cases[] = {
        {item.get(), {"Item", "urn:a"}},   // external name
        {element.get(), {"Item", "urn:a"}},   // element class: its type class's XML type
        {lonely.get(), {"Lonely", "urn:a"}},   // no external name: the internal one
        {derived.get(), {"Derived", "urn:a"}},   // adds members: a type of its own
        {foreignElement.get(), {"Foreign", "urn:b"}},   // parent in another namespace
        {array.get(), {"ArrayOfItem", "urn:a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type->name().toStdString());
        EXPECT_EQ(registry().xmlTypeName(c.type), c.expected);
    }
    // Item3 and Item2 both resolve to the XML type Item, so a lookup by XML name can return
    // several registrations.
    EXPECT_EQ(registry().findByXmlName("urn:a", "Item").size(), 2);
    EXPECT_EQ(registry().find("M", "Item2")->type, element.get());
}

TEST_F(RemotableTypeRegistryTest, KeepsNamesPerModuleAndItemNamesPerArrayMember)
{
    auto a = TypeInfo::makeClass("M1", "Box");
    auto b = TypeInfo::makeClass("M2", "Box");
    auto list = TypeInfo::makeArray("M1", "ArrayOfint", TypeRef::of(ValueKind::Int32));
    a->addMember({"Numbers", TypeRef::to(list.get()), MemberFlag::Optional});
    a->addMember({"Label", TypeRef::of(ValueKind::Text)});
    registry().registerType(list.get(), "urn:arrays", "ArrayOfint", QString());
    registry().registerClass(a.get(), "urn:x", "Box", QString());
    registry().registerClass(b.get(), "urn:x", "Box", QString());   // same name, other module
    // The three refusals are the same class again, another type with a module and name already
    // taken, and a registered class under a different XML name.
    EXPECT_THROW(registry().registerClass(a.get(), "urn:x", "Box", QString()), std::invalid_argument);
    auto clash = TypeInfo::makeEnumeration("M1", "Box");
    EXPECT_THROW(registry().registerType(clash.get(), "urn:x", "Box", QString()), std::invalid_argument);
    EXPECT_THROW(registry().registerType(a.get(), "urn:x", "Other", QString()), std::invalid_argument);

    // ArrayItemName is accepted because Numbers is an array. Label is a plain text and is refused
    // below, as is Numbers on b, the Box of module M2, which has no members.
    registry().registerExternalMemberName(a.get(), "Numbers", R"([ArrayItemName="int"])");
    EXPECT_EQ(registry().arrayItemName(a.get(), "Numbers"), "int");
    EXPECT_THROW(registry().registerExternalMemberName(a.get(), "Label", R"([ArrayItemName="x"])"),
                 std::invalid_argument);
    EXPECT_THROW(registry().registerExternalMemberName(b.get(), "Numbers", R"([ArrayItemName="x"])"),
                 std::invalid_argument);

    // Takes away the array and the Box of M1 along with the item name kept for its member, and
    // leaves the Box of M2.
    registry().unregisterModule("M1");
    EXPECT_EQ(registry().registrations().size(), 1);
    EXPECT_TRUE(registry().externalMemberNames().isEmpty());
}

}   // namespace
