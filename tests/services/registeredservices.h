#pragma once

#include <services.h>

#include <gtest/gtest.h>

#include <QString>

// Registers every definition module once per test suite, with each namespace role set through
// its environment variable to a recognisable value.
class RegisteredServices : public ::testing::Test {
public:
    static constexpr const char* T = "http://t.test/";
    static constexpr const char* D = "http://d.test/";
    static constexpr const char* A = "http://a.test/arrays";
    static constexpr const char* M = "http://m.test/message";
    static constexpr const char* R = "http://r.test/sivirafull/Service.asmx";
    static constexpr const char* S = "http://s.test/";
    static constexpr const char* P = "http://p.test";

    static void SetUpTestSuite()
    {
        const char* values[] = {T, D, A, M, R, S, P};
        const char roles[] = "TDAMRSP";
        for (int i = 0; i < 7; ++i)
            qputenv(QByteArray("VORTA_SOAP_NS_") + roles[i], values[i]);
        vorta::services::registerServices();
    }
    static void TearDownTestSuite() { vorta::services::unregisterServices(); }

    // D followed by a dotted path.
    static QString d(const char* path) { return QString::fromLatin1(D) + QString::fromLatin1(path); }
};
