#pragma once

#include "typeinfo.h"

#include <QList>
#include <QUuid>

#include <optional>

namespace vorta::soap {

enum class ParamMode { In, InOut, Out };

struct ParamInfo {
    QString name;
    TypeRef type;
    ParamMode mode = ParamMode::In;
};

// One operation of an invokable interface. When the definition module does not declare the
// operation's signature (signatureDeclared false), only its name is known: no parameters, no result.
struct OperationInfo {
    QString name;
    QList<ParamInfo> params;
    std::optional<TypeRef> result;   // empty: the operation returns nothing
    bool signatureDeclared = true;

    const ParamInfo* findParam(const QString& param) const
    {
        for (const auto& p : params)
            if (p.name == param)
                return &p;
        return nullptr;
    }
};

// The identity of an invokable interface: name, GUID and operations in declaration order.
struct InterfaceInfo {
    QString name;
    QUuid guid;
    QList<OperationInfo> operations;

    const OperationInfo* findOperation(const QString& operation) const
    {
        for (const auto& op : operations)
            if (op.name == operation)
                return &op;
        return nullptr;
    }
};

}   // namespace vorta::soap
