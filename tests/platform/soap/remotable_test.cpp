/*
 * Builds a small set of type descriptions at run time and checks how objects made from them store
 * members, refuse unfit values and release what they hold. The fixture owns the descriptions and
 * installs an observer that is told of freed objects; tests label objects by address and compare
 * the recorded order of labels. An address without a label is recorded as a question mark, which
 * is how an object on the stack shows up. The observer is shared state outside the fixture, so it
 * is cleared when a test ends.
 */
#include <remotable.h>
#include <xsdatetime.h>
#include <xsdecimal.h>

#include <gtest/gtest.h>

#include <QStringList>

#include <map>
#include <memory>
#include <stdexcept>

using namespace vorta::soap;

namespace {

// A small family of classes: Base (one element array, one decimal) and Order derived from it
// (two element arrays, a date-time, a nested Line, a document, plain members).
class RemotableTest : public ::testing::Test {
protected:
    // Descriptions refer to one another by raw pointer, so they are built from the inside out:
    // line before the arrays and members that point to it, base before order.
    RemotableTest()
    {
        line = TypeInfo::makeClass("M", "Line");
        line->addMember({"Qty", TypeRef::of(ValueKind::Int16), MemberFlag::Optional});
        lines = TypeInfo::makeArray("M", "ArrayOfLine", TypeRef::to(line.get()));
        codes = TypeInfo::makeArray("M", "ArrayOfstring", TypeRef::of(ValueKind::Text));
        color = TypeInfo::makeEnumeration("M", "Color", {"Red", "Green"});
        base = TypeInfo::makeClass("M", "Base");
        base->addMember({"Notes", TypeRef::to(lines.get()), MemberFlag::Optional | MemberFlag::Nillable});
        base->addMember({"Total", TypeRef::of(ValueKind::Decimal), MemberFlag::Optional});
        order = TypeInfo::makeClass("M", "Order", base.get());
        order->addMember({"When", TypeRef::of(ValueKind::DateTime), MemberFlag::Optional});
        order->addMember({"Lines", TypeRef::to(lines.get()), MemberFlag::Optional | MemberFlag::Nillable});
        order->addMember({"Main", TypeRef::to(line.get()), MemberFlag::Nillable});
        order->addMember({"Extra", TypeRef::to(lines.get()), MemberFlag::Optional});
        order->addMember({"Codes", TypeRef::to(codes.get()), MemberFlag::Optional});
        order->addMember({"Year", TypeRef::of(ValueKind::Int16), MemberFlag::Optional});
        order->addMember({"Name", TypeRef::of(ValueKind::Text), MemberFlag::NoFlags});
        order->addMember({"Paint", TypeRef::to(color.get()), MemberFlag::Optional});
        order->addMember({"Doc", TypeRef::of(ValueKind::XmlDocument), MemberFlag::Reference});
        // The count comes before the lookup because operator[] would add an entry for an unknown
        // address.
        SoapObject::setFreeObserver(
            [this](const SoapObject* o) { freed.push_back(labels.count(o) ? labels[o] : "?"); });
    }
    // The observer captures this, so it is dropped here, before labels and freed are destroyed.
    ~RemotableTest() override { SoapObject::setFreeObserver({}); }

    // Gives back the pointer it was given, so a new expression can be labelled in place inside a
    // call.
    template <typename T> T* labelled(T* object, const std::string& label)
    {
        labels[object] = label;
        return object;
    }
    Remotable* newLine(const std::string& label) { return labelled(new Remotable(*line), label); }

    // Destroyed in reverse, order first and line last, so a description goes before those it
    // points to.
    std::unique_ptr<TypeInfo> line, lines, codes, color, base, order;
    std::map<const SoapObject*, std::string> labels;
    std::vector<std::string> freed;
};

TEST_F(RemotableTest, WritingAnOptionalMemberMarksItSpecified)
{
    Remotable o(*order);
    EXPECT_EQ(o.value("Year").toInt(), 0);
    EXPECT_FALSE(o.isSpecified("Year"));
    EXPECT_FALSE(o.isStored("Year"));
    EXPECT_TRUE(o.isStored("Name"));   // not optional: always stored

    o.setValue("Year", 0);   // the initial value, written: stored from now on
    EXPECT_TRUE(o.isSpecified("Year"));
    EXPECT_TRUE(o.isStored("Year"));
    o.setValue("Name", "x");
    // Name is not optional: a write leaves it without a specified mark, although it is stored.
    EXPECT_FALSE(o.isSpecified("Name"));
    o.setValues("Codes", {"a", "b"});
    EXPECT_TRUE(o.isStored("Codes"));
    EXPECT_EQ(o.values("Codes"), QVariantList({"a", "b"}));
    // An enumeration is written by position: 0 is Red, 1 is Green, and 2 is already past the end.
    o.setValue("Paint", 1);
    EXPECT_EQ(o.value("Paint").toInt(), 1);
    EXPECT_FALSE(o.isStored("Total"));   // inherited member, untouched
}

TEST_F(RemotableTest, RejectsValuesThatDoNotFitTheMember)
{
    Remotable o(*order);
    XSDecimal wrongKind;
    Remotable notALine(*base);
    // 40000 is above 32767, the largest Int16.
    EXPECT_THROW(o.setValue("Year", 40000), std::invalid_argument);
    EXPECT_THROW(o.setValue("Paint", 2), std::invalid_argument);
    EXPECT_THROW(o.setValue("Nope", 1), std::invalid_argument);
    EXPECT_THROW(o.setValue("When", 1), std::invalid_argument);
    // The refused objects here live on the stack, so a failed call must not leave them held by o,
    // whose destructor would delete them.
    EXPECT_THROW(o.setObject("When", &wrongKind), std::invalid_argument);
    EXPECT_THROW(o.setObject("Main", &notALine), std::invalid_argument);
    EXPECT_THROW(o.setObjects("Lines", {&notALine}), std::invalid_argument);
    EXPECT_FALSE(o.isSpecified("Year"));
    // The braces make this an expression; with parentheses it would declare a pointer named lines.
    EXPECT_THROW(Remotable{*lines}, std::invalid_argument);
}

TEST_F(RemotableTest, ReplacingAnObjectDoesNotFreeThePreviousOne)
{
    // Once replaced, the object is no longer freed by o, so the test keeps its own owner for it.
    auto first = std::make_unique<XSDateTime>();
    labelled(first.get(), "first");
    {
        Remotable o(*order);
        o.setObject("When", first.get());
        o.setObject("When", labelled(new XSDateTime, "second"));
        EXPECT_TRUE(freed.empty());
    }
    EXPECT_EQ(freed, (std::vector<std::string>{"second", "?"}));
}

TEST_F(RemotableTest, DestructorFreesArraysThenObjectsClassByClass)
{
    auto* o = labelled(new Remotable(*order), "order");
    // The members are set in another order than the one they are freed in: Notes is set third but
    // its element goes seventh.
    o->setObjects("Lines", {newLine("lines0"), newLine("lines1"), newLine("lines2")});
    o->setObjects("Extra", {newLine("extra0")});
    o->setObjects("Notes", {newLine("notes0")});
    o->setObject("When", labelled(new XSDateTime, "when"));
    o->setObject("Main", newLine("main"));
    o->setObject("Total", labelled(new XSDecimal("1.50"), "total"));

    // While an element goes, its slot is already cleared and the later ones are still held.
    SoapObject::setFreeObserver([&](const SoapObject* freedObject) {
        const std::string label = labels.count(freedObject) ? labels[freedObject] : "?";
        freed.push_back(label);
        if (label == "lines1") {
            const auto held = o->objects("Lines");
            EXPECT_EQ(held.value(1), nullptr);
            EXPECT_NE(held.value(2), nullptr);
        }
        if (label == "when") {
            EXPECT_TRUE(o->objects("Lines").isEmpty());
            EXPECT_TRUE(o->objects("Extra").isEmpty());
        }
    });
    delete o;
    // Order's own members go first, arrays (Lines, Extra) before single objects (When, Main); then
    // Base's in the same way (Notes, Total); the object itself is last.
    const std::vector<std::string> expected{"lines0", "lines1", "lines2", "extra0", "when",
                                            "main",   "notes0", "total",  "order"};
    EXPECT_EQ(freed, expected);
}

TEST_F(RemotableTest, DropsTheDocumentReferenceWithoutFreeingIt)
{
    auto doc = std::make_shared<XmlDocument>("<schema/>");
    labelled(doc.get(), "doc");
    {
        Remotable o(*order);
        o.setDocument("Doc", doc);
        // Two owners while o lives: the test and the Doc member.
        EXPECT_EQ(doc.use_count(), 2);
    }
    EXPECT_EQ(doc.use_count(), 1);
    EXPECT_EQ(freed, std::vector<std::string>{"?"});   // the order itself, not the document
}

}   // namespace
