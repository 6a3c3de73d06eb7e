#pragma once

// The definition modules as data: which types, members, interfaces and operations each module
// declares. The module builder turns these rows into type and interface descriptions and registers
// them; nothing else reads them.
//
// Namespaces are written with a role prefix, resolved through the namespace settings:
// "D:<dotted path>" (data-contract root followed by the path), "T:", "A:", "M:", "R:", "S:", "P:"
// (the role's URI followed by what comes after the colon), or a literal "urn:" namespace.
//
// Type words: text, int16, int32, int64, uint8, bool, double, date-time, decimal, variant,
// xml-document; any other word is the internal name of a type of the same module.

#include <span>

namespace vorta::services::catalog {

struct ModuleRow {
    char letter;   // used in the `modules` columns below
    const char* name;
};

struct TypeRow {
    char kind;   // 'c' type class + element class, 's' stand-alone class, 'a' array, 'e' enumeration, 't' text type
    const char* ns;
    const char* xmlName;
    const char* modules;   // letters of the declaring modules
    const char* name = nullptr;   // internal name, when not given by the naming rules
    const char* item = nullptr;   // array element (type word or XML class name) when not "ArrayOf<item>"
};

// Class names of the XML complex types that a module declares in more than one namespace, or whose
// default names are taken (default: type class "<xml>2", element class "<xml>").
struct PairNameRow {
    char module;
    const char* ns;
    const char* xmlName;
    const char* typeClass;
    const char* elementClass;
};

// Values of an enumeration, by XML name, in every module that declares it.
struct EnumValuesRow {
    const char* xmlName;
    const char* values;   // comma separated, UTF-8
};

struct BaseRow {
    const char* modules;
    const char* name;   // internal class name
    const char* base;   // internal class name
};

// Members in declaration order. Flags 0 means "no flags". itemName: element name of an array
// member's items when not the item type's XML name; "-" when the member gets no item-name entry.
struct MemberRow {
    const char* modules;
    const char* owner;
    const char* member;
    const char* type;
    unsigned flags;
    const char* itemName = nullptr;
};

// Letter groups that close the names of the carrier-management result wrappers, with the
// namespace of the wrapped type.
struct WrapperSuffixRow {
    const char* suffix;
    const char* ns;
};

struct InterfaceRow {
    const char* name;
    char module;
    const char* guid;
    const char* ns;
    const char* encoding;
    const char* soapAction;   // "" for none
    char style;   // 'd' document, 'r' RPC (the registry's default)
    const char* groups;   // comma separated operation groups, in order
    char entries;   // 0 none, 'g' by type of each parameter, 'x' from the explicit entry rows
    const char* resultNs;   // namespace of the result element when the result type is not declared
};

// leading: parameters every operation of the group begins with. derivedFrom: a group whose
// operations of the same names this group repeats with every parameter as text and each result
// replaced by the element class named like it without its trailing "2".
struct OperationGroupRow {
    const char* group;
    const char* leading;
    const char* derivedFrom = nullptr;
};

// params: "name: type" separated by commas; "var " marks in-out, "out " out; a type followed by
// "?" is declared nillable; a name alone is text. result: type word, or "" for none.
// params and result null: the signature is the outside service's and is not declared here.
struct OperationRow {
    const char* group;
    const char* name;
    const char* params = nullptr;
    const char* result = nullptr;
};

// Explicit method (parameter null) and parameter entries.
struct EntryRow {
    const char* interfaceName;
    const char* operation;
    const char* parameter;
    const char* options;
    unsigned flags;
};

std::span<const ModuleRow> modules();
std::span<const TypeRow> carrierTypes();
std::span<const TypeRow> serviceTypes();
std::span<const PairNameRow> pairNames();
std::span<const EnumValuesRow> enumValues();
std::span<const BaseRow> bases();
std::span<const MemberRow> members();
std::span<const WrapperSuffixRow> wrapperSuffixes();
std::span<const InterfaceRow> interfaces();
std::span<const OperationGroupRow> operationGroups();
std::span<const OperationRow> operations();
std::span<const EntryRow> entries();

}   // namespace vorta::services::catalog
