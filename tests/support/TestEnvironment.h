#pragma once

#include "platform/fake/FakeUserDefaults.h"

#include <QString>
#include <QTemporaryDir>

// Points the data folder and the user defaults of the run at a fresh temporary place,
// and turns on Qt's test mode for standard paths. One per test case (or per test object).
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    QString dataDir() const { return dataDir_; }
    QString tempPath() const { return temp_.path(); }
    platform::FakeUserDefaults& defaults() { return *defaults_; }

private:
    QTemporaryDir temp_;
    QString dataDir_;
    platform::FakeUserDefaults* defaults_ = nullptr;
};
