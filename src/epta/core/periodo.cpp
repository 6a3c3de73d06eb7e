/*
 * Works out a period of whole days and checks that both dates are usable, in order, and that the
 * company is registered.
 */
#include "periodo.h"

#include "platform/db/query.h"
#include "platform/db/regionalsettings.h"

#include <algorithm>

namespace vorta::epta {

Periodo ultimosDias(const QDate& hoje, int dias)
{
    // Both ends count, so 7 days up to the 10th step back 6, to the 4th; 0 or a negative count is
    // taken as 1 and gives just hoje.
    return {hoje.addDays(-(std::max(dias, 1) - 1)), hoje};
}

QString conferirPeriodo(double codigoEmpresa, const QDate& de, const QDate& ate)
{
    const auto& rs = db::RegionalSettings::instance();
    if (!de.isValid() || !ate.isValid())
        return QStringLiteral("Informe o período: data inicial e data final.");
    if (de > ate)
        return QStringLiteral("A data inicial (%1) é posterior à data final (%2).")
            .arg(rs.formatDate(de), rs.formatDate(ate));
    // The dates are checked first, so a wrong period is reported without asking the database.
    db::Query empresa;
    empresa.setSqlText(
        QStringLiteral("SELECT CODIGO_EMPRESA FROM VORTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    empresa.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    empresa.open();
    if (empresa.isEmpty())
        return QStringLiteral("Empresa %1 não cadastrada.").arg(codigoEmpresa);
    return {};
}

}   // namespace vorta::epta
