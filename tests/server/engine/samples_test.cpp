// The sample EPTA files: their fixed-width layout, and what each line meets in the demo data.

#include "servertestdb.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

using namespace servertest;
using vorta::db::Connection;

namespace {

// VORTA_SAMPLES_DIR must be defined by the build as a string literal, since QStringLiteral accepts
// nothing else.
QString samplesDir()
{
    return QStringLiteral(VORTA_SAMPLES_DIR);
}

// One row of the layout table. The rows leave no gaps: each start plus its length is the next
// start, as in 81 + 10 = 91 for DATA and HORA, so changing one length moves everything after it.
struct Field {
    const char* column;
    int start;   // 1-based
    int length;
};

// The EPTA line: 21 fields from position 5 to 202.
const Field kLayout[] = {
    {"IDENTIFICACAO_VEICULO", 5, 7},
    {"HODOMETRO", 12, 10},
    {"HORIMETRO", 22, 10},
    {"IDENTIFICADOR_CUSTOMIZADO", 32, 20},
    {"CODIGO_EMPRESA", 52, 3},
    {"CODIGO_FILIAL", 55, 3},
    {"NUMERO_POSTO", 58, 5},
    {"NUMERO_TANQUE", 63, 5},
    {"NUMERO_BOMBA", 68, 5},
    {"NUMERO_BICO", 73, 5},
    {"IDENTIFICADOR_PRODUTO", 78, 3},
    {"DATA", 81, 10},
    {"HORA", 91, 8},
    {"CODIGO_FRENTISTA", 99, 19},
    {"QUANTIDADE", 118, 11},
    {"CPF_CNPJ_FRENTISTA", 129, 14},
    {"CPF_CNPJ_MOTORISTA", 143, 14},
    {"VALOR_UNITARIO", 157, 6},
    {"VALOR_TOTAL_ABASTECIMENTO", 163, 10},
    {"NUMERO_CUPOM", 173, 10},
    {"ENCERRANTE_BOMBA", 183, 20},
};

// Holds one line without its line end and cuts fields out on request. Fields come back with their
// padding, so callers trim where it matters.
class SampleLine {
public:
    explicit SampleLine(const QString& text) : m_text(text) { }
    QString field(const char* column) const
    {
        // Finds the column by comparing names and turns the 1-based start into Qt's 0-based index:
        // DATA at 81 becomes mid(80, 10). A line that is too short gives a shortened or empty
        // field, not an error.
        for (const Field& f : kLayout)
            if (qstrcmp(f.column, column) == 0)
                return m_text.mid(f.start - 1, f.length);
        // A misspelt column name fails the test without ending it, and the caller goes on with an
        // empty string.
        ADD_FAILURE() << "no field " << column;
        return {};
    }
    double number(const char* column) const
    {
        bool ok = false;
        // Brazilian notation has a decimal comma and a grouping dot, so "1.234,50" reads as
        // 1234.5. Text that doesn't parse records a failure and yields 0.
        const double d = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(field(column).trimmed(), &ok);
        EXPECT_TRUE(ok) << column << " = '" << field(column).toStdString() << "'";
        return d;
    }
    QDateTime when() const
    {
        // The space joins the two fields into the shape the format expects. A bad date or time
        // gives an invalid QDateTime, which the caller has to check.
        return QDateTime::fromString(field("DATA") + QLatin1Char(' ') + field("HORA"),
                                     QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

std::vector<SampleLine> readSample(const QString& name)
{
    QFile f(QDir(samplesDir()).filePath(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n")) << name.toStdString();
    // Equal counts mean that no LF stands without a CR before it.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n")) << "CR LF line ends only";
    std::vector<SampleLine> lines;
    // The split leaves an empty piece after the final LF, which is skipped; chopped(1) then drops
    // the CR. A blank line inside the file still holds its CR, so it becomes an empty SampleLine
    // and fails the length check. Latin-1 maps each byte to one character, which keeps the
    // positions equal to byte offsets.
    for (const QByteArray& l : bytes.split('\n'))
        if (!l.isEmpty())
            lines.emplace_back(QString::fromLatin1(l.chopped(1)));
    return lines;
}

TEST(Samples, EveryLineFollowsTheFixedWidthLayout)
{
    const QStringList files = QDir(samplesDir()).entryList({QStringLiteral("*.txt")}, QDir::Files);
    // Without a minimum, an empty or wrong directory would let the loop pass with nothing checked.
    ASSERT_GE(files.size(), 3);
    // No spaces are allowed, so an 11-digit CPF has to be filled up to 14 digits.
    static const QRegularExpression digits14(QStringLiteral("^\\d{14}$"));
    for (const QString& file : files) {
        for (const SampleLine& l : readSample(file)) {
            SCOPED_TRACE((file + QLatin1String(": ") + l.text()).toStdString());
            // Ends the test at once, because a line of another length would make the slices below
            // meaningless.
            ASSERT_EQ(l.text().size(), 202);
            EXPECT_TRUE(l.when().isValid());
            EXPECT_EQ(l.field("IDENTIFICACAO_VEICULO").trimmed().size(), 7);
            EXPECT_FALSE(l.field("IDENTIFICADOR_CUSTOMIZADO").trimmed().isEmpty());
            // The returned value is dropped on purpose: number() itself records a failure when a
            // field doesn't parse.
            for (const char* numeric :
                 {"HODOMETRO", "HORIMETRO", "CODIGO_EMPRESA", "CODIGO_FILIAL", "NUMERO_POSTO", "NUMERO_TANQUE",
                  "NUMERO_BOMBA", "NUMERO_BICO", "CODIGO_FRENTISTA", "ENCERRANTE_BOMBA"})
                l.number(numeric);
            EXPECT_TRUE(digits14.match(l.field("CPF_CNPJ_FRENTISTA")).hasMatch());
            EXPECT_TRUE(digits14.match(l.field("CPF_CNPJ_MOTORISTA")).hasMatch());
            // The total is quantity times unit price, rounded to cents with halves going away from
            // zero: 10.5 * 6.25 = 65.625 becomes 65.63.
            EXPECT_DOUBLE_EQ(l.number("VALOR_TOTAL_ABASTECIMENTO"),
                             std::round(l.number("QUANTIDADE") * l.number("VALOR_UNITARIO") * 100) / 100);
        }
    }
}

// The line messages that the demo data gives a line, numbered as the validation numbers them.
std::set<int> messagesOf(Connection& c, const SampleLine& l, int importCompany)
{
    std::set<int> m;
    // The view is searched by the plate without spaces, so inner spaces go as well as padding.
    const QString plate = l.field("IDENTIFICACAO_VEICULO").remove(QLatin1Char(' '));
    const QString product = l.field("IDENTIFICADOR_PRODUTO");
    if (int(l.number("CODIGO_EMPRESA")) != importCompany)
        m.insert(1);
    const auto view = c.queryNative(QStringLiteral("SELECT POSSUI_CENTRO_CUSTO, CODIGO_OBJETO_CUSTO FROM "
                                                   "\"VORTA_FRO.V_MATERIAL_DE_PARA_EPTA_PLACA\" "
                                                   "WHERE PLACA_SEM_ESPACO = ?1 AND CODIGO_MATERIAL_DE = ?2"),
                                    {plate, product});
    // Messages 2 and 3 exclude each other: 3 needs a row that asks for a cost centre but has no
    // cost object. A null object code also counts as 0.
    if (view.empty())
        m.insert(2);
    else if (view.front()[0].toInt() == 1 && view.front()[1].toInt() == 0)
        m.insert(3);
    const auto mapping = c.queryNative(
        QStringLiteral("SELECT CODIGO_MATERIAL_PARA FROM \"VORTA_FRO.MATERIAL_DE_PARA_EPTA\" "
                       "WHERE CODIGO_MATERIAL_DE = ?1"),
        {product});
    // No mapping row gives 4; a row whose target material is null gives 5.
    if (mapping.empty())
        m.insert(4);
    else if (mapping.front()[0].isNull())
        m.insert(5);
    // This depends on the parameter table alone, so it would show on every line of a file.
    if (c.queryValueNative(QStringLiteral("SELECT CODIGO_TIPO_MOVIMENTACAO_REQ FROM \"VORTA_FRO.PARAMETRO_EPTA\""))
            .isNull())
        m.insert(6);
    // SELECT 1 gives a valid value only if the employee is found. The key is passed as 64 bits
    // because the field is 19 characters wide.
    if (!c.queryValueNative(
              QStringLiteral("SELECT 1 FROM \"VORTA_RH.V_FUNCIONARIO_ATIVO\" WHERE CODIGO_FUNCIONARIO = ?1"),
              {qint64(l.number("CODIGO_FRENTISTA"))})
             .isValid())
        m.insert(7);
    return m;
}

struct SampleCase {
    const char* file;
    int company;
    std::vector<std::set<int>> messages;   ///< per line
    const char* processing;   ///< empty: processes; otherwise part of the refusal; null: not run
};

// GoogleTest finds this overload by argument type and prints the file name in place of the raw
// bytes.
void PrintTo(const SampleCase& s, std::ostream* os)
{
    *os << s.file;
}

class SampleTest : public ::testing::TestWithParam<SampleCase> {
protected:
    // GoogleTest builds a new fixture for each case, so no case sees another's imports.
    TestDatabase db;
};

TEST_P(SampleTest, MeetsTheDemoDataAsDescribed)
{
    const SampleCase& s = GetParam();
    Connection& c = db.conn();
    const auto lines = readSample(QString::fromLatin1(s.file));
    // Must be fatal, as the loop indexes the expected sets by line number.
    ASSERT_EQ(lines.size(), s.messages.size());
    std::vector<Fuelling> fuellings;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(messagesOf(c, lines[i], s.company), s.messages[i]) << "line " << i + 1;
        const SampleLine& l = lines[i];
        // The values are positional and must follow the order of Fuelling's members.
        fuellings.push_back({l.field("IDENTIFICACAO_VEICULO"), l.field("IDENTIFICADOR_PRODUTO"), l.number("QUANTIDADE"),
                             l.number("VALOR_TOTAL_ABASTECIMENTO"), l.when(), int(l.number("CODIGO_EMPRESA")),
                             int(l.number("CODIGO_FRENTISTA"))});
    }
    // For a null processing the test ends with the messages, and nothing is imported.
    if (!s.processing)
        return;
    const qint64 id = insertImport(c, s.company, QStringLiteral("I"), fuellings);
    const QString error = errorOf([&] { runImportBlock(c, "PROCESSAR_IMPORTACAO", id); });
    if (*s.processing == '\0') {
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        // One requisition per line is expected, which also relies on the table being empty
        // beforehand.
        EXPECT_EQ(c.queryValueNative(QStringLiteral("SELECT count(*) FROM \"VORTA_MAT.REQUISICAO\"")).toInt(),
                  int(lines.size()));
    } else {
        EXPECT_TRUE(error.contains(QString::fromLatin1(s.processing))) << error.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Server, SampleTest,
                         ::testing::Values(SampleCase{"ABAST_EMPRESA1_20250106.txt", 1, {{}, {}, {}, {}, {}, {}}, ""},
                                           SampleCase{"ABAST_EMPRESA1_20250107_ERROS.txt",
                                                      1,
                                                      {{1}, {2}, {3}, {2, 4}, {2, 5}, {7}, {2, 4, 7}},
                                                      nullptr},
                                           SampleCase{"ABAST_EMPRESA1_20250108_CTB.txt", 1, {{}, {}}, "CTB_ONLINE"},
                                           SampleCase{"ABAST_EMPRESA2_20250106.txt", 2, {{}, {}}, ""}),
                         [](const ::testing::TestParamInfo<SampleCase>& caso) {
                             // Test names may not contain dots, so the name is cut at the first
                             // one, dropping ".txt".
                             return QString::fromLatin1(caso.param.file).section(QLatin1Char('.'), 0, 0).toStdString();
                         });

}   // namespace
