/*
 * Chooses the message-box texts of a language by its number.
 */
#include "dialogcaptions.h"

namespace vorta::lang {

DialogCaptions DialogCaptions::forLanguage(int language)
{
    switch (language) {
    case 2:
        // Filled by position, so the eight strings must keep the members' declaration order
        // (warning, error, information, confirmation, yes, no, cancel, ok); two swapped ones would
        // still compile.
        return {QStringLiteral("Advertencia"),  QStringLiteral("Error"),  QStringLiteral("Información"),
                QStringLiteral("Confirmación"), QStringLiteral("&Sí"),    QStringLiteral("&No"),
                QStringLiteral("Cancelar"),     QStringLiteral("Aceptar")};
    case 3:
        return {QStringLiteral("Warning"), QStringLiteral("Error"), QStringLiteral("Information"),
                QStringLiteral("Confirm"), QStringLiteral("&Yes"),  QStringLiteral("&No"),
                QStringLiteral("Cancel"),  QStringLiteral("OK")};
    // Takes language 1 as well as numbers without a case, such as 0 or 4.
    default:
        return {QStringLiteral("Advertência"), QStringLiteral("Erro"), QStringLiteral("Informação"),
                QStringLiteral("Confirmação"), QStringLiteral("&Sim"), QStringLiteral("&Não"),
                QStringLiteral("Cancela"),     QStringLiteral("OK")};
    }
}

}   // namespace vorta::lang
