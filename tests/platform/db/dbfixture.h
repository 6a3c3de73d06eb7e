#pragma once
// A fresh database per test (an SQLite file, or a new database on the PostgreSQL test server), with a
// small schema written natively in each engine's own types and the "Data_Base" database object bound
// to it.

#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/regionalsettings.h"
#include "platform/db/sqlerror.h"
#include "testdatabase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

/// What the user reads when the server session is lost inside a unit of work (the detail follows it).
inline const QString kLost = QStringLiteral(
    "ORA-03113: A conexão com o servidor foi perdida; nada foi gravado. Tente novamente.");

/// The message of the database error an action raises; empty when it raises none.
inline QString failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const vorta::db::SqlError& e) {
        return e.message();
    }
    return {};
}

class DbFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorta::db::RegionalSettings::instance().useBrazilian();
        ASSERT_TRUE(dir.isValid());
        database = std::make_unique<testdb::ScratchDatabase>(dir.path());
        path = database->name();
        conn = vorta::db::Connection::open({.path = path, .create = true});
        if (testdb::onPostgres()) {
            // Real types: varchar's own limit is the length check, timestamp(0) the DATE, text and
            // bytea the LOBs; Oracle's built-ins as the server installs them.
            conn->execScriptNative(testdb::oracleBuiltinsSql());
            conn->execScriptNative(QStringLiteral(
                "CREATE SCHEMA T;"
                "CREATE TABLE \"T.PAI\" (ID numeric PRIMARY KEY, NOME varchar(10));"
                "CREATE TABLE \"T.ITEM\" (ID numeric PRIMARY KEY, ID_PAI numeric REFERENCES \"T.PAI\"(ID), NOME varchar(30),"
                " VALOR numeric, DATA timestamp(0), OBS text, FOTO bytea);"));
        } else {
            conn->execScriptNative(QStringLiteral(
                "CREATE TABLE \"T.PAI\" (ID NUMBER PRIMARY KEY, NOME VARCHAR2(10) CONSTRAINT \"LEN$T.PAI.NOME$10\" CHECK (length(NOME) <= 10));"
                "CREATE TABLE \"T.ITEM\" (ID NUMBER PRIMARY KEY, ID_PAI NUMBER REFERENCES \"T.PAI\"(ID), NOME VARCHAR2(30),"
                " VALOR NUMBER, DATA DATE, OBS CLOB, FOTO BLOB);"));
        }
        conn->execScriptNative(QStringLiteral("INSERT INTO \"T.PAI\" VALUES (1, 'um'), (2, 'dois');"));
        conn->invalidateCatalog();
        db = std::make_unique<vorta::db::Database>(QStringLiteral("Data_Base"));
        db->bindHandle(conn->handle());
    }
    void TearDown() override
    {
        db.reset();
        conn.reset();
        database.reset();
    }
    QVariant scalar(const QString& nativeSql) { return conn->queryValueNative(nativeSql); }
    /// The first column of every row of a native query, joined by commas.
    QString joined(const QString& nativeSql)
    {
        QStringList values;
        for (const QVariantList& row : conn->queryNative(nativeSql))
            values << row.value(0).toString();
        return values.join(QLatin1Char(','));
    }

    QTemporaryDir dir;
    std::unique_ptr<testdb::ScratchDatabase> database;
    QString path;
    std::shared_ptr<vorta::db::Connection> conn;
    std::unique_ptr<vorta::db::Database> db;
};
