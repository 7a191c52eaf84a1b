#pragma once
// A real main window on the offscreen platform, with its boxes answered by a
// script, its settings in a sandbox and the process ending watched.

#include <QTest>
#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "app/FrmKorvex.h"
#include "app/Settings.h"
#include "jet/Error.h"
#include "jet/OpenObjects.h"

namespace korvex::test {

class FrmKorvexFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    ProcessServices watchedServices()
    {
        ProcessServices watched = nativeProcessServices();
        watched.endProcess = [this](int status) { endings.push_back(status); };
        watched.closeEverything = [this] {
            ++closeEverythingCalls;
            if (closeEverythingFails)
                throw jet::Error(jet::err::kIo, "disk gone");
            jet::closeEverything();
        };
        return watched;
    }

    template <class W>
    W* control(const char* name)
    {
        W* widget = form.findChild<W*>(QString::fromLatin1(name));
        if (widget == nullptr)
            ADD_FAILURE() << "no control " << name;
        return widget;
    }

    SettingsSandbox sandbox;
    Settings settings{QStringLiteral("/opt/korvex")};
    ScriptedPrompter prompter;
    std::vector<int> endings;
    int closeEverythingCalls = 0;
    bool closeEverythingFails = false;
    FrmKorvex form{prompter, settings, watchedServices()};
};

}  // namespace korvex::test
