/*
 * Turns the catalog rows that carry one module's letter into type and interface descriptions and
 * hands them to the two registries. The constructor does all the building, in steps that look
 * types up in tables filled by the steps before; registerAll() later walks the finished lists.
 * Types are found either by class name or by the pair of resolved namespace and XML name. The type
 * lists own the descriptions, while the lookup tables hold plain pointers to them, so a
 * description must stay in place as long as the module lives.
 */
#include "servicemodule.h"

#include <invokableregistry.h>
#include <optionstext.h>
#include <remotabletyperegistry.h>

#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vorta::services {

using namespace vorta::soap;

namespace {

// Being noreturn, it can end functions such as groupRow() and resolveType() that have no value to
// return on failure.
[[noreturn]] void fail(const QString& message)
{
    throw std::invalid_argument(message.toStdString());
}

// A row whose modules string is null belongs to no module.
bool declares(const char* modules, char letter)
{
    return modules && std::strchr(modules, letter) != nullptr;
}

// A null catalog string becomes an empty one. Where null has a meaning of its own, as in an absent
// type name or parameter list, the callers test the pointer before calling this.
QString text(const char* s)
{
    return QString::fromUtf8(s ? s : "");
}

// 1 for the element class named like its XML type, n for "<xml>n".
int elementNumber(const QString& className, const QString& xmlName)
{
    // The class name is taken to begin with the XML name: for XML name "Foo", class "Foo" gives 1
    // and "Foo3" gives 3. A rest that is not a number gives 0, which sorts ahead of the others in
    // buildArrays().
    const QString rest = className.mid(xmlName.size());
    return rest.isEmpty() ? 1 : rest.toInt();
}

const catalog::OperationGroupRow& groupRow(const QString& name)
{
    for (const auto& g : catalog::operationGroups())
        if (text(g.group) == name)
            return g;
    fail(QStringLiteral("unknown operation group ") + name);
}

// Returns null when the group has no such operation; buildOperation() turns that into an error
// that names both.
const catalog::OperationRow* operationRow(const char* group, const char* name)
{
    for (const auto& op : catalog::operations())
        if (std::strcmp(op.group, group) == 0 && std::strcmp(op.name, name) == 0)
            return &op;
    return nullptr;
}

QString itemOptions(const QString& itemName)
{
    return OptionsText::format({{QStringLiteral("ArrayItemName"), itemName}});
}

}   // namespace

// The roles are kept by reference and read again by registerInterface(), so they must outlive the
// module. They should also stay unchanged between construction and registerAll(), or type and
// interface namespaces would be resolved from different URIs.
ServiceModule::ServiceModule(const catalog::ModuleRow& row, const NamespaceRoles& roles)
    : m_name(text(row.name)),
      m_letter(row.letter),
      m_roles(roles)
{
    // Catalog order is kept, carrier types first. It matters later: the first stand-alone class of
    // an XML key wins the key, and enumerations with clashing names are numbered in this order.
    std::vector<const catalog::TypeRow*> rows;
    for (const auto& list : {catalog::carrierTypes(), catalog::serviceTypes()})
        for (const auto& r : list)
            if (declares(r.modules, m_letter))
                rows.push_back(&r);
    // The order is fixed by what each step looks up. Enumerations avoid names already taken by
    // classes, arrays need the classes, enumerations and element numbers, and members and
    // interfaces may name a type of any sort. Nothing is registered yet, so a step that throws
    // leaves the registries untouched.
    buildClasses(rows);
    buildEnumerationsAndTexts(rows);
    buildArrays(rows);
    buildMembers();
    buildInterfaces();
}

ServiceModule::~ServiceModule()
{
    // The registries were given raw pointers to types owned here, so the entries have to go before
    // the lists are destroyed.
    unregisterAll();
}

TypeInfo* ServiceModule::add(std::vector<TypeEntry>& list, std::unique_ptr<TypeInfo> type, const QString& ns,
                             const QString& xmlName, const QString& externalName)
{
    TypeInfo* t = type.get();
    // One name table serves classes, enumerations, text types and arrays, so a name must be unique
    // across all four. The pointers stored below survive growth of the list, because that moves
    // only the unique_ptr and not the description.
    if (m_byName.contains(t->name()))
        fail(QStringLiteral("%1 declares %2 twice").arg(m_name, t->name()));
    m_byName.insert(t->name(), t);
    m_nsOf.insert(t, ns);
    list.push_back(TypeEntry{std::move(type), ns, xmlName, externalName});
    return t;
}

void ServiceModule::buildClasses(const std::vector<const catalog::TypeRow*>& rows)
{
    for (const auto* r : rows) {
        const QString ns = m_roles.resolve(text(r->ns));
        const QString xml = text(r->xmlName);
        const XmlKey key{ns, xml};
        // Kind 's' is a stand-alone class. It gets an external name only if its class name differs
        // from the XML name.
        if (r->kind == 's') {
            const QString name = r->name ? text(r->name) : xml;
            TypeInfo* c = add(m_classes, TypeInfo::makeClass(m_name, name), ns, xml, name == xml ? QString() : xml);
            // Several stand-alone classes may share one XML type under different names; lookups by
            // XML name find the first. A pair, in contrast, fails below if its key is already
            // taken.
            if (!m_typeClassByXml.contains(key))
                m_typeClassByXml.insert(key, c);
        } else if (r->kind == 'c') {
            QString typeName = xml + QLatin1Char('2');
            QString elementName = xml;
            for (const auto& p : catalog::pairNames()) {
                // The row's namespace is compared in its unresolved catalog form, so configured
                // URIs do not affect the match. Without a matching row, "Foo" gives type class
                // "Foo2" and element class "Foo".
                if (p.module == m_letter && std::strcmp(p.ns, r->ns) == 0 && xml == text(p.xmlName)) {
                    typeName = text(p.typeClass);
                    elementName = text(p.elementClass);
                }
            }
            if (m_typeClassByXml.contains(key))
                fail(QStringLiteral("%1 declares the XML type %2 twice").arg(m_name, xml));
            // The type class comes first because the element class is created from it. It alone
            // carries the external name, which buildMembers() uses to tell the two apart, and it
            // alone is entered under the XML key, so array items and wrapped objects refer to it.
            TypeInfo* tc = add(m_classes, TypeInfo::makeClass(m_name, typeName), ns, xml, xml);
            add(m_classes, TypeInfo::makeClass(m_name, elementName, tc), ns, xml, QString());
            m_typeClassByXml.insert(key, tc);
            m_elementNumber.insert(key, elementNumber(elementName, xml));
        }
    }
}

void ServiceModule::buildEnumerationsAndTexts(const std::vector<const catalog::TypeRow*>& rows)
{
    for (const auto* r : rows) {
        const QString ns = m_roles.resolve(text(r->ns));
        const QString xml = text(r->xmlName);
        if (r->kind == 't') {
            add(m_texts, TypeInfo::makeText(m_name, xml), ns, xml, QString());
        } else if (r->kind == 'e') {
            QString name = r->name ? text(r->name) : xml;
            // The number is added to the XML name, even if the row gave a name of its own. With
            // "Kind" and "Kind2" taken, XML name "Kind" ends as "Kind3".
            for (int n = 2; m_byName.contains(name); ++n)
                name = xml + QString::number(n);
            QStringList values;
            // Values are matched by XML name alone, so enumerations of the same XML name in
            // different namespaces share one value list. With several matching rows the last one
            // counts, and with none the list is empty.
            for (const auto& v : catalog::enumValues())
                if (xml == text(v.xmlName))
                    values = text(v.values).split(QLatin1Char(','));
            TypeInfo* e = add(m_enums, TypeInfo::makeEnumeration(m_name, name, values), ns, xml,
                              name == xml ? QString() : xml);
            m_enumByXml.insert({ns, xml}, e);
        }
    }
}

void ServiceModule::buildArrays(const std::vector<const catalog::TypeRow*>& rows)
{
    // Arrays of one XML name in several namespaces: numbered in the order of their items'
    // element classes.
    QHash<QString, std::vector<const catalog::TypeRow*>> byXml;
    // Arrays with an explicit name take no part in the numbering.
    for (const auto* r : rows)
        if (r->kind == 'a' && !r->name)
            byXml[text(r->xmlName)].push_back(r);
    QHash<const catalog::TypeRow*, QString> names;
    for (auto it = byXml.begin(); it != byXml.end(); ++it) {
        auto& same = it.value();
        // Dropping the 7 letters of "ArrayOf" leaves the item name. Items without an element
        // number count as 1000 and go last, in catalog order since the sort is stable. Rows of
        // "ArrayOfFoo" whose items have numbers 2, 1 and none become "ArrayOfFoo2", "ArrayOfFoo"
        // and "ArrayOfFoo3".
        std::stable_sort(same.begin(), same.end(), [&](const auto* a, const auto* b) {
            const QString item = it.key().mid(7);
            return m_elementNumber.value({m_roles.resolve(text(a->ns)), item}, 1000)
                < m_elementNumber.value({m_roles.resolve(text(b->ns)), item}, 1000);
        });
        for (std::size_t i = 0; i < same.size(); ++i)
            names.insert(same[i], i == 0 ? it.key() : it.key() + QString::number(i + 1));
    }

    // Walks the rows in catalog order again, so the sorting above decides names but not the order
    // of registration.
    for (const auto* r : rows) {
        if (r->kind != 'a')
            continue;
        const QString ns = m_roles.resolve(text(r->ns));
        const QString xml = text(r->xmlName);
        const QString name = r->name ? text(r->name) : names.value(r);
        const bool arrayOf = xml.startsWith(QLatin1String("ArrayOf"));
        const QString item = r->item ? text(r->item) : xml.mid(7);
        TypeRef element;
        ValueKind kind;
        // Built-in kinds take precedence over declared types. A declared item is looked up in the
        // array's own namespace, classes before enumerations.
        if (TypeRef::kindFromWord(item, kind))
            element = TypeRef::of(kind);
        else if (auto* c = m_typeClassByXml.value({ns, item}))
            element = TypeRef::to(c);
        else if (auto* e = m_enumByXml.value({ns, item}))
            element = TypeRef::to(e);
        else
            fail(QStringLiteral("%1: no item type %2 for %3").arg(m_name, item, name));
        TypeInfo* a = add(m_arrays, TypeInfo::makeArray(m_name, name, element), ns, xml, name == xml ? QString() : xml);
        if (!m_arrayByXml.contains({ns, xml}))
            m_arrayByXml.insert({ns, xml}, a);
        // A byte stream has no item elements; leaving it out makes itemXmlName() return an empty
        // string, and addMember() then records no item name. For an "ArrayOf" type the name comes
        // from the XML name even if the row gives its item separately.
        if (!a->isByteStream())
            m_arrayItemXml.insert(a, arrayOf ? xml.mid(7) : item);
    }
}

TypeRef ServiceModule::resolveType(const QString& word) const
{
    // Words are class names here, not XML names: under the default naming "Foo2" means the type
    // class and "Foo" the element class.
    ValueKind kind;
    if (TypeRef::kindFromWord(word, kind))
        return TypeRef::of(kind);
    if (auto* t = m_byName.value(word))
        return TypeRef::to(t);
    fail(QStringLiteral("%1 declares no type %2").arg(m_name, word));
}

QString ServiceModule::itemXmlName(const TypeInfo* array) const
{
    return m_arrayItemXml.value(array);
}

void ServiceModule::addMember(TypeInfo* owner, const QString& member, TypeRef type, unsigned flags,
                              const char* itemName)
{
    owner->addMember(MemberInfo{member, type, flags == 0 ? MemberFlag::NoFlags : flags});
    // An item name of "-" suppresses the entry, while null falls back to the name recorded for the
    // array type. Entries are only collected here; registerTypeEntries() passes them on once their
    // class is registered.
    if (!type.isArray() || (itemName && std::strcmp(itemName, "-") == 0))
        return;
    const QString name = itemName ? text(itemName) : itemXmlName(type.named);
    if (!name.isEmpty())
        m_itemNames.push_back(ItemNameEntry{owner, member, name});
}

void ServiceModule::buildMembers()
{
    for (const auto& b : catalog::bases()) {
        if (!declares(b.modules, m_letter))
            continue;
        TypeInfo* c = m_byName.value(text(b.name));
        const TypeInfo* base = m_byName.value(text(b.base));
        if (!c || !base)
            fail(QStringLiteral("%1: unknown class in base %2 of %3").arg(m_name, text(b.base), text(b.name)));
        c->setParent(base);
    }
    for (const auto& m : catalog::members()) {
        if (!declares(m.modules, m_letter))
            continue;
        TypeInfo* owner = m_byName.value(text(m.owner));
        if (!owner || owner->kind() != TypeKind::Class)
            fail(QStringLiteral("%1 declares no class %2").arg(m_name, text(m.owner)));
        addMember(owner, text(m.member), resolveType(text(m.type)), m.flags, m.itemName);
    }
    // Runs after the catalog's member rows, since an empty member list is the sign that the
    // members must be derived from the name. The external name test skips element classes, which
    // have none.
    const QString wrappers = m_roles.resolve(QStringLiteral("D:SGT.WebService"));
    for (auto& entry : m_classes)
        if (entry.ns == wrappers && !entry.externalName.isEmpty() && entry.type->members().isEmpty())
            buildWrapperMembers(entry);
}

void ServiceModule::buildWrapperMembers(TypeEntry& entry)
{
    const bool isResult = entry.xmlName.startsWith(QLatin1String("RetornoOf"));
    const bool isPage = entry.xmlName.startsWith(QLatin1String("PaginacaoOf"));
    if (!isResult && !isPage)
        return;
    // "RetornoOf" has 9 letters and "PaginacaoOf" 11.
    const QString wrapped = entry.xmlName.mid(isResult ? 9 : 11);
    // The wrapped type's namespace is told by the letter group that closes its name.
    XmlKey key{QString(), wrapped};
    for (const auto& s : catalog::wrapperSuffixes()) {
        const QString suffix = text(s.suffix);
        // The first matching suffix wins, and the size test keeps a name from being consumed
        // whole. For wrapped name "FooXy" and suffix "Xy", the key is that row's namespace with
        // "Foo". Without a match the namespace stays empty and the name whole.
        if (wrapped.endsWith(suffix) && wrapped.size() > suffix.size()) {
            key = {m_roles.resolve(text(s.ns)), wrapped.chopped(suffix.size())};
            break;
        }
    }
    TypeInfo* owner = entry.type.get();
    const unsigned optional = MemberFlag::Optional;
    const unsigned optionalNillable = MemberFlag::Optional | MemberFlag::Nillable;
    if (isPage) {
        // A page refers to the array of its items, not to the item type: key name "Foo" leads to
        // "ArrayOfFoo" in the same namespace. Plain int has no suffix to tell a namespace, so its
        // array is sought under role A.
        const XmlKey arrayKey = wrapped == QLatin1String("int")
            ? XmlKey{m_roles.uri(QLatin1Char('A')), QStringLiteral("ArrayOfint")}
            : XmlKey{key.first, QStringLiteral("ArrayOf") + key.second};
        const TypeInfo* items = m_arrayByXml.value(arrayKey);
        if (!items)
            fail(QStringLiteral("%1: no array for the items of %2").arg(m_name, entry.xmlName));
        addMember(owner, QStringLiteral("Itens"), TypeRef::to(items), optionalNillable);
        addMember(owner, QStringLiteral("NumeroTotalDeRegistro"), TypeRef::of(ValueKind::Int32), optional);
        return;
    }
    TypeRef objeto;
    // The built-in words are tested on the whole wrapped name, before the key is used. A declared
    // type is then sought as class, array and enumeration, in that order.
    if (wrapped == QLatin1String("boolean"))
        objeto = TypeRef::of(ValueKind::Bool);
    else if (wrapped == QLatin1String("int"))
        objeto = TypeRef::of(ValueKind::Int32);
    else if (wrapped == QLatin1String("string"))
        objeto = TypeRef::of(ValueKind::Text);
    else if (auto* c = m_typeClassByXml.value(key))
        objeto = TypeRef::to(c);
    else if (auto* a = m_arrayByXml.value(key))
        objeto = TypeRef::to(a);
    else if (auto* e = m_enumByXml.value(key))
        objeto = TypeRef::to(e);
    else
        fail(QStringLiteral("%1: no wrapped type for %2").arg(m_name, entry.xmlName));
    // Booleans, integers and enumerations may be left out but not sent as nil; text, classes and
    // arrays may be either.
    const bool plain = objeto.kind == ValueKind::Bool || objeto.kind == ValueKind::Int32 || objeto.isEnumeration();
    addMember(owner, QStringLiteral("CodigoMensagem"), TypeRef::of(ValueKind::Int32), optional);
    addMember(owner, QStringLiteral("DataRetorno"), TypeRef::of(ValueKind::Text), optionalNillable);
    addMember(owner, QStringLiteral("Mensagem"), TypeRef::of(ValueKind::Text), optionalNillable);
    addMember(owner, QStringLiteral("Objeto"), objeto, plain ? optional : optionalNillable);
    addMember(owner, QStringLiteral("Status"), TypeRef::of(ValueKind::Bool), optional);
}

void ServiceModule::buildInterfaces()
{
    for (const auto& row : catalog::interfaces()) {
        if (row.module != m_letter)
            continue;
        // The description sits on the heap, so its address stays the same when the entry is moved
        // into m_interfaces.
        InterfaceEntry entry{&row, std::make_unique<InterfaceInfo>(), {}};
        entry.info->name = text(row.name);
        entry.info->guid = QUuid::fromString(text(row.guid));
        // Malformed text also yields a null GUID, so this one test covers both cases.
        if (entry.info->guid.isNull())
            fail(QStringLiteral("bad GUID for ") + entry.info->name);
        // The parts are not trimmed, so a blank after a comma would make the group unknown.
        for (const QString& group : text(row.groups).split(QLatin1Char(','))) {
            const auto& g = groupRow(group);
            for (const auto& op : catalog::operations()) {
                if (text(op.group) != group)
                    continue;
                // Operation names must be unique across all groups of the interface, which rules
                // out overloads.
                if (entry.info->findOperation(text(op.name)))
                    fail(QStringLiteral("%1 declares %2 twice").arg(entry.info->name, text(op.name)));
                entry.info->operations.append(buildOperation(g, op, entry));
            }
        }
        m_interfaces.push_back(std::move(entry));
    }
}

OperationInfo ServiceModule::buildOperation(const catalog::OperationGroupRow& group, const catalog::OperationRow& op,
                                            InterfaceEntry& entry)
{
    OperationInfo o;
    o.name = text(op.name);
    const catalog::OperationGroupRow* sourceGroup = &group;
    const catalog::OperationRow* source = &op;
    // A derived group takes parameters and result from the operation of the same name in its
    // source group, but types each parameter as text.
    const bool allText = group.derivedFrom != nullptr;
    if (allText) {
        sourceGroup = &groupRow(text(group.derivedFrom));
        source = operationRow(group.derivedFrom, op.name);
        if (!source)
            fail(QStringLiteral("%1 has no operation %2").arg(text(group.derivedFrom), o.name));
    }
    // Null means that the signature is not known, and the result is not read either. An empty
    // string is a declared signature without parameters of its own; the group's leading ones still
    // apply.
    if (!source->params) {
        o.signatureDeclared = false;
        return o;
    }
    QStringList params;
    for (const char* list : {sourceGroup->leading, source->params})
        for (const QString& p : text(list).split(QLatin1Char(','), Qt::SkipEmptyParts))
            params << p.trimmed();
    // Accepts forms such as "id", "id: int" and "out total: int?". The last gives mode Out, name
    // "total", type word "int" and a nillable mark; the mark can only follow a type. The mode
    // group includes its trailing blank, hence the blanks in the comparisons below.
    static const QRegularExpression paramPattern(QStringLiteral(R"(^(in-out |out )?(\w+)(?:\s*:\s*([\w-]+)(\?)?)?$)"));
    for (const QString& p : params) {
        const auto m = paramPattern.match(p);
        if (!m.hasMatch())
            fail(QStringLiteral("%1.%2: bad parameter \"%3\"").arg(entry.info->name, o.name, p));
        ParamInfo info;
        info.name = m.captured(2);
        info.mode = m.captured(1) == QLatin1String("in-out ") ? ParamMode::InOut
            : m.captured(1) == QLatin1String("out ")          ? ParamMode::Out
                                                              : ParamMode::In;
        const QString type = m.captured(3).isEmpty() ? QStringLiteral("text") : m.captured(3);
        info.type = allText ? TypeRef::of(ValueKind::Text) : resolveType(type);
        // registerInterface() builds the same "operation/parameter" key, so both places have to
        // change together.
        if (!m.captured(4).isEmpty())
            entry.nillable.insert(o.name + QLatin1Char('/') + info.name);
        o.params.append(info);
    }
    QString result = text(source->result);
    // Drops the type class's closing "2", so that "Foo2" becomes "Foo", the element class under
    // the default naming.
    if (allText && result.endsWith(QLatin1Char('2')))
        result.chop(1);
    if (!result.isEmpty())
        o.result = resolveType(result);
    return o;
}

void ServiceModule::registerInterface(const InterfaceEntry& entry)
{
    auto& registry = InvokableRegistry::instance();
    const auto& row = *entry.row;
    const QString name = entry.info->name;
    registry.registerInterface(*entry.info, m_name, m_roles.resolve(text(row.ns)), text(row.encoding));
    registry.registerDefaultSoapAction(name, m_roles.resolve(text(row.soapAction)));
    if (row.style == 'd')
        registry.registerInvokeOptions(name, InvokeStyle::Document);

    // Style 'x' takes its entries from catalog rows matched by interface name; a row without a
    // parameter describes the method itself.
    if (row.entries == 'x') {
        for (const auto& e : catalog::entries()) {
            if (text(e.interfaceName) != name)
                continue;
            if (e.parameter)
                registry.registerParamInfo(name, text(e.operation), text(e.parameter), QString(), text(e.options),
                                           e.flags);
            else
                registry.registerMethodInfo(name, text(e.operation), QString(), text(e.options), e.flags);
        }
        return;
    }
    if (row.entries != 'g')
        return;
    // Document-style services: a method entry naming the result element, an entry per parameter
    // chosen by the parameter's type, and an entry for the result element.
    const quint32 nillable = MemberFlag::Nillable;
    const QString ns = QStringLiteral("Namespace");
    for (const auto& op : entry.info->operations) {
        // The same name serves as the ReturnName option and as the key of the result entry below,
        // so the two must agree.
        const QString returnName = op.name + QStringLiteral("Result");
        registry.registerMethodInfo(name, op.name, QString(),
                                    OptionsText::format({{QStringLiteral("ReturnName"), returnName}}),
                                    MemberFlag::Optional | MemberFlag::Nillable);
        for (const auto& p : op.params) {
            const TypeRef& t = p.type;
            // Must come before the next branch, because a byte stream is an array as well. These
            // parameters get their type's namespace but no nillable flag, even if marked with "?".
            if (t.isEnumeration() || (t.isArray() && t.named->isByteStream())) {
                registry.registerParamInfo(name, op.name, p.name, QString(),
                                           OptionsText::format({{ns, m_nsOf.value(t.named)}}), 0);
            } else if (t.isClass() || t.isArray()) {
                OptionsText::Pairs options{{ns, m_nsOf.value(t.named)}};
                if (t.isArray())
                    options.append({QStringLiteral("ArrayItemName"), itemXmlName(t.named)});
                registry.registerParamInfo(name, op.name, p.name, QString(), OptionsText::format(options), nillable);
            } else if (t.kind == ValueKind::Text || entry.nillable.contains(op.name + QLatin1Char('/') + p.name)) {
                // Other built-in kinds get an entry only if marked nillable in the catalog.
                registry.registerParamInfo(name, op.name, p.name, QString(), QString(), nillable);
            }
        }
        // A named result type brings its own namespace; a built-in kind, or no result, uses the
        // one given in the interface row.
        const QString resultNs = op.result && op.result->named ? m_nsOf.value(op.result->named)
                                                               : m_roles.resolve(text(row.resultNs));
        registry.registerParamInfo(name, op.name, returnName, QString(), OptionsText::format({{ns, resultNs}}),
                                   nillable);
    }
}

void ServiceModule::registerTypeEntries()
{
    auto& registry = RemotableTypeRegistry::instance();
    for (const auto* list : {&m_arrays, &m_enums, &m_texts})
        for (const auto& e : *list)
            registry.registerType(e.type.get(), e.ns, e.type->name(), e.externalName);
    for (const auto& e : m_classes) {
        registry.registerClass(e.type.get(), e.ns, e.type->name(), e.externalName);
        // The list holds the entries of all classes, so it is searched by owner for each class.
        for (const auto& item : m_itemNames)
            if (item.owner == e.type.get())
                registry.registerExternalMemberName(item.owner, item.member, itemOptions(item.itemName));
    }
}

void ServiceModule::registerAll()
{
    for (const auto& entry : m_interfaces)
        registerInterface(entry);
    registerTypeEntries();
}

void ServiceModule::unregisterAll()
{
    // Entries are found by module name, the same name that was given to the types and interfaces
    // when they were created or registered.
    InvokableRegistry::instance().unregisterModule(m_name);
    RemotableTypeRegistry::instance().unregisterModule(m_name);
}

}   // namespace vorta::services
