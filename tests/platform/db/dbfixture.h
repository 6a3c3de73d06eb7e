#pragma once
// A fresh embedded database per test, with a small schema written natively and the
// "Data_Base" database object bound to it.

#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/regionalsettings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class DbFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorta::db::RegionalSettings::instance().useBrazilian();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("test.vdb"));
        conn = vorta::db::Connection::open({.path = path, .create = true});
        conn->execScriptNative(QStringLiteral(
            "CREATE TABLE \"T.PAI\" (ID NUMBER PRIMARY KEY, NOME VARCHAR2(10) CONSTRAINT \"LEN$T.PAI.NOME$10\" CHECK (length(NOME) <= 10));"
            "CREATE TABLE \"T.ITEM\" (ID NUMBER PRIMARY KEY, ID_PAI NUMBER REFERENCES \"T.PAI\"(ID), NOME VARCHAR2(30),"
            " VALOR NUMBER, DATA DATE, OBS CLOB, FOTO BLOB);"
            "INSERT INTO \"T.PAI\" VALUES (1, 'um'), (2, 'dois');"));
        conn->invalidateCatalog();
        db = std::make_unique<vorta::db::Database>(QStringLiteral("Data_Base"));
        db->bindHandle(conn->handle());
    }
    void TearDown() override
    {
        db.reset();
        conn.reset();
    }
    QVariant scalar(const QString& nativeSql) { return conn->queryValueNative(nativeSql); }

    QTemporaryDir dir;
    QString path;
    std::shared_ptr<vorta::db::Connection> conn;
    std::unique_ptr<vorta::db::Database> db;
};
