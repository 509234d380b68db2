// A board server on 127.0.0.1 over a real store (a SQLite file, or a redis-server the test
// starts), with the real game replaying, and the calls a game makes to it.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "board/BoardServer.h"
#include "board/Store.h"
#include "tests/board/RedisProcess.h"
#include "tests/support/TempDir.h"

namespace board::test {

/// The redis-server shared by one test program; nullptr when there is none.
RedisProcess* SharedRedis();

/// A fresh, empty store of the kind named ("sqlite" or "redis") in `dir`; nullptr when Redis
/// is missing. Stores of one test share their Redis data when given the same `prefix`.
std::unique_ptr<Store> MakeStore(const std::string& kind, const fc::test::TempDir& dir,
                                 const std::string& prefix);

/// A ranked play: the bot's run on a ticket's seed, recorded.
struct Play {
    std::string record;
    long long score = 0;
};
/// Plays `seed` as ranked play `ticket` with the human-like bot (`--ticket T --seed S
/// --record`), on the built-in content server unless `args` gives another: the record names
/// the ticket and that server, as the game writes them.
Play PlaySeed(long long seed, const std::string& ticket, const std::string& args = "");

struct Account {
    std::string id, token, name;
};

struct TicketInfo {
    std::string id;
    long long seed = 0;
};

struct Reply {
    int status = 0;
    nlohmann::json body;
    std::string text;
    std::string retryAfter;  ///< the Retry-After header, when given
    std::string contentType;
    std::string contentTypeOptions;
};

class BoardFixture : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override;
    void TearDown() override;
    /// Restarts the server with settings changed by `change`, on the same store.
    void Restart(const std::function<void(ServerSettings&)>& change);

    Reply Call(const std::string& method, const std::string& path, const nlohmann::json& body,
               const std::string& token = "");
    Account NewPlayer(const std::string& name = "Skater");
    TicketInfo NewTicket(const Account& a);
    Reply Submit(const Account& a, long long score, const std::string& ticket,
                 const std::string& record);
    /// The server's base address.
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    /// The game headless on this board with its data, trace and interface dump in `dir`
    /// ("data", "trace.jsonl", "ui.json") and `args`: its status line.
    nlohmann::json Run(const fc::test::TempDir& dir, const std::string& args);
    /// The events named `name` of that run's trace.
    std::vector<nlohmann::json> Events(const fc::test::TempDir& dir, const std::string& name);
    /// A new ticket for `a`, played (with `args`, as PlaySeed): the ticket and its play, the
    /// first of up to eight tickets whose play scores.
    std::pair<TicketInfo, Play> PlayTicket(const Account& a, const std::string& args = "");

    std::unique_ptr<fc::test::TempDir> m_dir;
    std::string m_prefix;  ///< the store's keys on Redis: MakeStore with it opens the same store
    std::unique_ptr<Store> m_store;
    ServerSettings m_settings;
    std::atomic<long long> m_now{1'700'000'000};
    std::unique_ptr<BoardServer> m_server;
    int m_port = 0;
};

std::string StoreName(const ::testing::TestParamInfo<std::string>& info);

}  // namespace board::test
