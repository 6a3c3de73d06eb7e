// The grid model over a real dataset: columns, the current row both ways, rows in and out as the
// dataset inserts, deletes, closes and reopens, read-only cells, validation of typed values.

#include "uifixture.h"

#include "platform/db/field.h"
#include "platform/db/regionalsettings.h"
#include "platform/ui/datagridmodel.h"

#include <QSignalSpy>

using namespace vorta::ui;
using vorta::db::DataSetState;

namespace {

// Every test gets a fresh model bound to the fixture's data source, acts on one side and reads the
// other: moves and edits made on the dataset through q and field() must show in the model, and
// edits made through the model must arrive in the dataset. QSignalSpy objects record what an
// attached view would be told. The dataset starts with three rows whose NOME is um, dois and tres,
// and the expected lists and row numbers rest on that.
class GridModelTest : public UiFixture {
protected:
    // ds comes from the base class, so the base set-up runs before the model is bound to it.
    void SetUp() override
    {
        UiFixture::SetUp();
        model.setDataSource(&ds);
    }
    // Reads one column top to bottom in the display role, so the result includes any display
    // picture and the regional separators. It gives one string per row, and an empty list when the
    // model has no rows.
    QStringList column(int c)
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.data(model.index(r, c)).toString();
        return out;
    }
    // As a member of the derived class it is destroyed before the members of UiFixture, so it goes
    // before the data source it points to.
    DataGridModel model;
};

}   // namespace

TEST_F(GridModelTest, ColumnsFollowTheFieldsOrTheGivenList)
{
    // With no column list given, the model makes one column per dataset field and uses the field
    // name as its header.
    ASSERT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("NOME"));
    // The number shows with a decimal comma, and the third row's missing value reads as empty
    // text.
    EXPECT_EQ(column(2), (QStringList{"1,5", "2", ""}));
    EXPECT_EQ(model.data(model.index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(model.data(model.index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignLeft | Qt::AlignVCenter);

    // Field names match without regard to case, so nome finds NOME. The list replaces the columns
    // made from the fields, and SEM_CAMPO names no field on purpose.
    model.setColumns({{.fieldName = "nome", .caption = "Nome"},
                      {.fieldName = "VALOR", .caption = "Valor", .alignment = Qt::AlignCenter},
                      {.fieldName = "SEM_CAMPO", .caption = "Nada"}});
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nome"));
    // The header is centred although this column sets no alignment of its own.
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);
    EXPECT_EQ(column(0), (QStringList{"um", "dois", "tres"}));
    // An alignment given in the list wins over the right alignment a number gets by default.
    EXPECT_EQ(model.data(model.index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);
    // A column without a field stays in the grid and gives an empty cell for each of the three
    // rows.
    EXPECT_EQ(column(2), (QStringList{"", "", ""}));
    EXPECT_EQ(model.columnOf(QStringLiteral("valor")), 1);
    // ID has no column any more, yet text() still finds its value, because it reads the row by
    // field name and not by column.
    EXPECT_EQ(model.columnOf(QStringLiteral("ID")), -1);
    EXPECT_EQ(model.text(1, QStringLiteral("ID")), QStringLiteral("2"));
}

TEST_F(GridModelTest, CurrentRowFollowsTheDataSetAndTheDataSetFollowsTheModel)
{
    QSignalSpy moved(&model, &DataGridModel::currentRowChanged);
    struct Step {
        const char* name;
        std::function<void()> act;
        int row;
    };
    // The steps run on from each other: the current row goes 0, 1, 2, 0, 1, 2, and the last step
    // asks for row 7 of three and must leave it at 2.
    const Step steps[] = {
        {"next", [&] { q->next(); }, 1},
        {"last", [&] { q->last(); }, 2},
        {"first", [&] { q->first(); }, 0},
        {"locate", [&] { q->locate(QStringLiteral("NOME"), QStringLiteral("dois")); }, 1},
        {"model moves the dataset", [&] { model.setCurrentRow(2); }, 2},
        {"a row that does not exist", [&] { model.setCurrentRow(7); }, 2},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(model.currentRow(), s.row) << s.name;
        // recNo counts from 1 and model rows from 0, hence the added one.
        EXPECT_EQ(q->recNo(), s.row + 1) << s.name;
    }
    // Six steps give five signals: one for each real move, including the one started by the model,
    // which must not be reported a second time when the dataset answers. The refused row 7 gives
    // none.
    EXPECT_EQ(moved.count(), 5);
}

TEST_F(GridModelTest, ChangedFieldsAndMovesRepaintTheirRows)
{
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    struct Step {
        const char* name;
        std::function<void()> act;
        QList<int> rows;
    };
    // Editing and posting touch only the first row, while a move from record 1 to record 3
    // repaints the row left and the row entered, 0 and 2, but not row 1 between them.
    const Step steps[] = {
        {"a field set by code",
         [&] {
             q->edit();
             field("NOME").setAsString("outro");
         },
         {0}},
        {"posted", [&] { q->post(); }, {0}},
        {"moved", [&] { q->setRecNo(3); }, {0, 2}},
    };
    for (const Step& s : steps) {
        changed.clear();
        s.act();
        // One step may send several signals with overlapping ranges, so the rows are gathered
        // without duplicates and sorted below. Only the set of repainted rows counts, not the
        // number or order of signals.
        QList<int> rows;
        for (const auto& args : changed) {
            const auto from = args.at(0).value<QModelIndex>();
            const auto to = args.at(1).value<QModelIndex>();
            // Each repaint must span the whole row, from column 0 to the last column.
            EXPECT_EQ(from.column(), 0) << s.name;
            EXPECT_EQ(to.column(), model.columnCount() - 1) << s.name;
            for (int r = from.row(); r <= to.row(); ++r) {
                if (!rows.contains(r))
                    rows << r;
            }
        }
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, s.rows) << s.name;
    }
    // The posted value still shows after the current row has moved away from it.
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("outro"));
}

TEST_F(GridModelTest, InsertsDeletesAndReopensReachTheViews)
{
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    struct Step {
        const char* name;
        std::function<void()> act;
        int insertedAt;   // -1: no row inserted
        int removedAt;   // -1: no row removed
        bool reset;
        QStringList names;
    };
    // The steps build on each other, so their order matters. Reopening brings um back and drops
    // fim: the posted append and the delete had changed only the dataset's own rows, not the
    // table.
    const Step steps[] = {
        {"insert before the second row",
         [&] {
             // insert() puts the new row before the current one, so at record 2 it takes model row
             // 1 and pushes dois down to row 2.
             q->setRecNo(2);
             q->insert();
             field("NOME").setAsString("novo");
         },
         1,
         -1,
         false,
         {"um", "novo", "dois", "tres"}},
        {"cancel the insert", [&] { q->cancel(); }, -1, 1, false, {"um", "dois", "tres"}},
        {"append",
         [&] {
             // With three rows present the appended one becomes row 3. Posting it later must
             // neither insert nor remove a row, since the views already have it.
             q->append();
             field("ID").setAsInteger(9);
             field("NOME").setAsString("fim");
         },
         3,
         -1,
         false,
         {"um", "dois", "tres", "fim"}},
        {"post it", [&] { q->post(); }, -1, -1, false, {"um", "dois", "tres", "fim"}},
        {"delete the first row",
         [&] {
             q->first();
             q->deleteRecord();
         },
         -1,
         0,
         false,
         {"dois", "tres", "fim"}},
        {"close", [&] { q->close(); }, -1, -1, true, {}},
        {"open", [&] { q->open(); }, -1, -1, true, {"um", "dois", "tres"}},
        {"another statement",
         [&] {
             // This statement returns NOME alone, so the reset has to replace the columns as well
             // as the rows.
             q->setSql({QStringLiteral("SELECT NOME FROM T.ITEM WHERE ID > 1 ORDER BY ID")});
             q->open();
         },
         -1,
         -1,
         true,
         {"dois", "tres"}},
    };
    for (const Step& s : steps) {
        inserted.clear();
        removed.clear();
        reset.clear();
        s.act();
        // Looked up again after each step because the column moves: it is 1 with the full field
        // list, 0 with the last statement, and -1 while the dataset is closed, when the names are
        // taken as empty.
        const int nome = model.columnOf(QStringLiteral("NOME"));
        EXPECT_EQ(nome < 0 ? QStringList() : column(nome), s.names) << s.name;
        EXPECT_EQ(inserted.count(), s.insertedAt < 0 ? 0 : 1) << s.name;
        // The arguments of rowsInserted and rowsRemoved are parent, first and last, so index 1 is
        // the first row affected.
        EXPECT_EQ(inserted.isEmpty() ? -1 : inserted.first().at(1).toInt(), s.insertedAt) << s.name;
        EXPECT_EQ(removed.count(), s.removedAt < 0 ? 0 : 1) << s.name;
        EXPECT_EQ(removed.isEmpty() ? -1 : removed.first().at(1).toInt(), s.removedAt) << s.name;
        // Closing or reopening may reset more than once, so only the presence of a reset is
        // checked, whereas inserts and removals must come exactly once.
        EXPECT_EQ(reset.count() > 0, s.reset) << s.name;
        EXPECT_EQ(model.currentRow(), q->recNo() - 1) << s.name;
    }
    EXPECT_EQ(model.columnCount(), 1);
}

TEST_F(GridModelTest, HeldViewsHearNothingUntilReleasedThenCatchUpInOneStep)
{
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy moved(&model, &DataGridModel::currentRowChanged);
    struct Case {
        const char* name;
        std::function<void()> whileHeld;
        bool changedCells;   // the release repaints the rows it has
        bool reset;   // the release gives the views new rows
        QStringList names;
    };
    // The release picks the cheaper way to catch up: with the same rows and new values it
    // repaints, and when rows were added or the dataset reopened with fewer it resets.
    const Case cases[] = {
        {"nothing happens", [] {}, false, false, {"um", "dois", "tres"}},
        {"values change and the current row moves",
         [&] {
             // Each row is edited and posted in turn, then the cursor is put on record 2, so many
             // separate changes pile up during the hold.
             for (q->first(); !q->eof(); q->next()) {
                 q->edit();
                 field("NOME").setAsString(field("NOME").asString().toUpper());
                 q->post();
             }
             q->setRecNo(2);
         },
         true,
         false,
         {"UM", "DOIS", "TRES"}},
        {"rows are appended",
         [&] {
             // Takes the dataset from three rows to five while the views still believe in three.
             for (int id : {8, 9}) {
                 q->append();
                 field("ID").setAsInteger(id);
                 field("NOME").setAsString(QStringLiteral("n%1").arg(id));
                 q->post();
             }
         },
         false,
         true,
         {"um", "dois", "tres", "n8", "n9"}},
        {"the dataset is reopened with fewer rows",
         [&] {
             q->close();
             q->setSql({QStringLiteral("SELECT ID, NOME, VALOR, DATA FROM T.ITEM WHERE ID > 1 ORDER BY ID")});
             q->open();
         },
         false,
         true,
         {"dois", "tres"}},
    };
    for (const Case& c : cases) {
        // Reopening with the full statement drops what the previous case left in the dataset, so
        // each case begins with um, dois, tres.
        q->close();
        q->setSql({QStringLiteral("SELECT ID, NOME, VALOR, DATA FROM T.ITEM ORDER BY ID")});
        q->open();
        const QStringList before = column(1);
        // The reopening above sends signals of its own, which must not count towards the case.
        for (QSignalSpy* spy : {&inserted, &removed, &changed, &reset, &moved})
            spy->clear();

        model.holdViews();
        model.holdViews();   // holds nest
        c.whileHeld();
        model.releaseViews();
        // One release against two holds leaves the views held, so nothing may have been sent yet.
        EXPECT_EQ(inserted.count() + removed.count() + changed.count() + reset.count() + moved.count(), 0) << c.name;
        // The model must go on reporting the old number of rows until the last release. Had it
        // shown five after the appends, the views would see rows nobody had announced.
        EXPECT_EQ(model.rowCount(), before.size()) << c.name;

        model.releaseViews();
        // Rows added or lost during the hold come as a reset, not as inserts or removals, because
        // the separate steps are no longer known to the views.
        EXPECT_EQ(inserted.count() + removed.count(), 0) << c.name;
        // In the cases that reset, no repaint may come with it.
        EXPECT_EQ(changed.count() > 0, c.changedCells) << c.name;
        EXPECT_EQ(reset.count() > 0, c.reset) << c.name;
        EXPECT_EQ(column(1), c.names) << c.name;
        EXPECT_EQ(model.currentRow(), q->recNo() - 1) << c.name;

        // Released, the model follows each change again.
        changed.clear();
        q->first();
        q->edit();
        field("NOME").setAsString(QStringLiteral("depois"));
        EXPECT_GT(changed.count(), 0) << c.name;
        EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("depois")) << c.name;
        // Drops the unposted edit before the next case closes the dataset.
        q->cancel();
    }
}

TEST_F(GridModelTest, ReadOnlyCellsRefuseEdits)
{
    struct Case {
        const char* name;
        std::function<void()> setup;
        bool editable;
    };
    // Each case blocks editing at a different level: column, grid, field, missing field, dataset.
    // Any one of them is enough.
    const Case cases[] = {
        {"editable", [] {}, true},
        {"read-only column", [&] { model.setColumns({{.fieldName = "NOME", .readOnly = true}}); }, false},
        {"read-only grid", [&] { model.setReadOnly(true); }, false},
        {"read-only field", [&] { field("NOME").setReadOnly(true); }, false},
        {"no such field", [&] { model.setColumns({{.fieldName = "NOME_X"}}); }, false},
        {"closed dataset", [&] { q->close(); }, false},
    };
    for (const Case& c : cases) {
        // Undoes whatever the previous case's setup changed, so that only the current setup can
        // make the cell read-only.
        model.setColumns({{.fieldName = "NOME"}});
        model.setReadOnly(false);
        field("NOME").setReadOnly(false);
        q->open();
        c.setup();
        const QModelIndex cell = model.index(0, 0);
        EXPECT_EQ(bool(model.flags(cell) & Qt::ItemIsEditable), c.editable) << c.name;
        // setData() has to refuse by itself, since it can be called without asking flags() first.
        EXPECT_EQ(model.setData(cell, QStringLiteral("alterado")), c.editable) << c.name;
        // A closed dataset has no value or edit state left to compare.
        if (!q->active())
            continue;
        EXPECT_EQ(field("NOME").asString(), QString::fromLatin1(c.editable ? "alterado" : "um")) << c.name;
        // A refused edit must leave the dataset in Browse, so the check has to come before the row
        // is put into editing.
        EXPECT_EQ(q->state(), c.editable ? DataSetState::Edit : DataSetState::Browse) << c.name;
        // Puts um back, which the next case expects to find.
        q->cancel();
    }
    // Read-only refusals are silent: none of them may reach the error handler.
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(GridModelTest, ValidationAcceptsReplacesOrRefusesTheTypedValue)
{
    QList<CellValidation> seen;
    // The handler works on the value through a reference: changing text replaces what is stored,
    // and reject() refuses it with or without a message. The copy kept in seen is taken before any
    // change.
    model.setColumns({{.fieldName = "ID"}, {.fieldName = "NOME", .onValidate = [&](CellValidation& v) {
                                                seen << v;
                                                if (v.text == QLatin1String("troca"))
                                                    v.text = QStringLiteral("trocado");
                                                else if (v.text == QLatin1String("erro"))
                                                    v.reject(QStringLiteral("Nome inválido"));
                                                else if (v.text == QLatin1String("mudo"))
                                                    v.reject();
                                            }}});
    QSignalSpy rejected(&model, &DataGridModel::valueRejected);
    struct Case {
        const char* typed;
        bool accepted;
        const char* stored;
        // Null means no rejection is expected, while an empty string means a rejection without a
        // message.
        const char* errorText;
    };
    // All cases write to the same cell in one continuing edit, so erro and mudo must leave the
    // trocado stored by the case before them.
    const Case cases[] = {
        {"aceito", true, "aceito", nullptr},
        {"troca", true, "trocado", nullptr},
        {"erro", false, "trocado", "Nome inválido"},
        {"mudo", false, "trocado", ""},
        {"", true, "", nullptr},
    };
    for (const Case& c : cases) {
        rejected.clear();
        // The dataset is on its first record at the start, so writing to row 1 must first move it
        // there; recNo 2 further down confirms it.
        EXPECT_EQ(model.setData(model.index(1, 1), QString::fromUtf8(c.typed)), c.accepted) << c.typed;
        EXPECT_EQ(field("NOME").asString(), QString::fromUtf8(c.stored)) << c.typed;
        EXPECT_EQ(q->state(), DataSetState::Edit) << "the row stays editable after " << c.typed;
        ASSERT_EQ(rejected.count(), c.errorText ? 1 : 0) << c.typed;
        if (c.errorText) {
            // The signal carries the text as typed at index 1 and the message at index 2.
            EXPECT_EQ(rejected.first().at(1).toString(), QString::fromUtf8(c.typed));
            EXPECT_EQ(rejected.first().at(2).toString(), QString::fromUtf8(c.errorText));
        }
    }
    // The handler runs once per setData(), also for refused values and for the empty text.
    ASSERT_EQ(seen.size(), 5);
    EXPECT_EQ(seen.first().row, 1);
    EXPECT_EQ(seen.first().column, 1);
    EXPECT_EQ(seen.first().fieldName, QStringLiteral("NOME"));
    EXPECT_EQ(q->recNo(), 2);
    EXPECT_FALSE(q->updatesPending()) << "the model does not post by itself";
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QString()) << "the row shows what is being edited";
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("um"));
    // Rejections by the handler go out through valueRejected only, not through the error handler.
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(GridModelTest, AValueTheFieldRefusesReachesTheExceptionHandler)
{
    model.setColumns({{.fieldName = "VALOR"}});
    // Here the field itself refuses, because abc is not a number. The view just gets false, the
    // error is reported once with the model as sender, and the field keeps 1,5.
    EXPECT_FALSE(model.setData(model.index(0, 0), QStringLiteral("abc")));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("abc"))) << errors.first().toStdString();
    EXPECT_EQ(errorSenders.first(), &model);
    EXPECT_EQ(field("VALOR").asString(), QStringLiteral("1,5"));
}

TEST_F(GridModelTest, AutoPostPostsEveryAcceptedValue)
{
    model.setColumns({{.fieldName = "VALOR"}});
    model.setAutoPost(true);
    EXPECT_TRUE(model.setData(model.index(2, 0), QStringLiteral("7,25")));
    // Without automatic posting the state would still be Edit. The posted change then waits in the
    // dataset as a pending update.
    EXPECT_EQ(q->state(), DataSetState::Browse);
    EXPECT_TRUE(q->updatesPending());
    EXPECT_DOUBLE_EQ(field("VALOR").asFloat(), 7.25);
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), QStringLiteral("7,25"));
}

TEST_F(GridModelTest, DisplayPicturesShowNumbersWithTheRegionalSeparatorsAndLeaveTheValue)
{
    // A value above a thousand is needed to show grouping. It is written straight to the table, so
    // the dataset must be closed and opened to read it.
    conn->execScriptNative(QStringLiteral("UPDATE \"T.ITEM\" SET VALOR = 2061.5 WHERE ID = 2;"));
    q->close();
    q->open();
    // The same field may fill several columns, each with its own picture or with none.
    model.setColumns({{.fieldName = "VALOR", .displayFormat = QStringLiteral(",0.00")},
                      {.fieldName = "VALOR", .displayFormat = QStringLiteral(",0.000")},
                      {.fieldName = "VALOR"},
                      {.fieldName = "NOME", .displayFormat = QStringLiteral(",0.00")}});
    auto& regional = vorta::db::RegionalSettings::instance();
    struct Case {
        const char* name;
        QChar decimal;
        QChar thousand;
        QStringList money, litres;
    };
    // In a picture the comma only asks for grouping and the point marks the decimals; the
    // characters shown come from the settings, so 2061.5 under ,0.00 gives 2.061,50 or 2,061.50.
    // If both separators are a comma, the thousands are expected with a point.
    const Case cases[] = {
        {"Brazilian", u',', u'.', {"1,50", "2.061,50", ""}, {"1,500", "2.061,500", ""}},
        {"English", u'.', u',', {"1.50", "2,061.50", ""}, {"1.500", "2,061.500", ""}},
        {"thousands like the decimals", u',', u',', {"1,50", "2.061,50", ""}, {"1,500", "2.061,500", ""}},
    };
    for (const Case& c : cases) {
        // The new separators must take effect at the next read, without reopening the dataset or
        // setting the columns again.
        regional.setDecimalSeparator(c.decimal);
        regional.setThousandSeparator(c.thousand);
        EXPECT_EQ(column(0), c.money) << c.name;
        EXPECT_EQ(column(1), c.litres) << c.name;
        // Without a picture, and while editing, the value reads as the field gives it.
        EXPECT_EQ(model.data(model.index(1, 2)).toString(), QStringLiteral("2061") + c.decimal + QStringLiteral("5"))
            << c.name;
        EXPECT_EQ(model.data(model.index(1, 0), Qt::EditRole).toString(),
                  QStringLiteral("2061") + c.decimal + QStringLiteral("5"))
            << c.name;
        // A text column is not a number to picture.
        EXPECT_EQ(model.data(model.index(1, 3)).toString(), QStringLiteral("dois")) << c.name;
    }
    // The settings object is shared by the whole process, so it is put back before other tests
    // that expect a decimal comma.
    regional.useBrazilian();
    q->setRecNo(2);
    EXPECT_EQ(field("VALOR").asFloat(), 2061.5);
}
