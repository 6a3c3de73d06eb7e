#pragma once
// The frame's fixture with the data module bound to the host's session, and an exception handler
// that records what reaches it.

#include "frame/framefixture.h"

#include "platform/ui/eventguard.h"

class FormsFixture : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        bind();
        vorta::ui::EventGuard::setExceptionHandler(
            [this](QObject*, std::exception_ptr, const QString& message) { errors << message; });
    }
    void TearDown() override
    {
        vorta::ui::EventGuard::setExceptionHandler({});
        FrameFixture::TearDown();
    }
    void rights(const QVariant& noInsert, const QVariant& noUpdate, const QVariant& noDelete)
    {
        vorta::server::setRights(*host, noInsert, noUpdate, noDelete);
    }
    QVariant scalar(const QString& sql) { return host->queryValueNative(sql); }

    QStringList errors;
};
