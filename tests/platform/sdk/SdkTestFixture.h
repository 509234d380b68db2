// Shared by the host and SDK tests: a fresh data folder, a running engine, the trace, and
// every host and SDK setting back at its default.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "BuildSettings.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/host/HostOverlays.h"
#include "platform/host/JavaBridge.h"
#include "platform/host/PhoneHost.h"
#include "platform/sdk/Ads.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/GameServices.h"
#include "platform/sdk/SdkPump.h"
#include "tests/support/TempDir.h"
#include "platform/storage/Files.h"

namespace fc::test {

class SdkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAll();
        SetDataDir(m_dataDir);
        Trace::SetListener([this](const nlohmann::json& e) {
            std::lock_guard lock(m_traceMutex);
            m_trace.push_back(e);
        });
    }

    void TearDown() override {
        ResetAll();
        Trace::SetListener(nullptr);
        SetDataDir("");
    }

    /// One frame as main runs it: the engine's step, then the SDK results.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            engine.Step(Time::FIXED_FRAME);
            SdkPump::Update();
        }
    }

    /// The traced events named `event`, oldest first.
    std::vector<nlohmann::json> Traced(const std::string& event) {
        std::lock_guard lock(m_traceMutex);
        std::vector<nlohmann::json> out;
        for (const auto& e : m_trace)
            if (e.value("event", "") == event) out.push_back(e);
        return out;
    }

    const std::string& DataFolder() const { return m_dataDir; }

    Engine engine;

private:
    static void ResetAll() {
        SdkPump::Shutdown();
        HostOverlays::Clear();
        JavaBridge::ClearCalls();
        PhoneHost::Reset();
        GameServices::Reset();
        Ads::Reset();
        Analytics::Reset();
    }

    TempDir m_tmp{"sdk"};
    const std::string m_dataDir = m_tmp.Path();
    std::mutex m_traceMutex;
    std::vector<nlohmann::json> m_trace;
};

}  // namespace fc::test
